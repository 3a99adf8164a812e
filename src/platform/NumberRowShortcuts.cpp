#include "platform/NumberRowShortcuts.h"

#include "platform/NumberRowKey.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <optional>

namespace kestrion {

namespace {

// The sequence the menus would name the press by: Ctrl or Ctrl+Shift with the digit of a
// number-row key whose place is known.
std::optional<QKeySequence> digitSequence(const QKeyEvent& event)
{
    if (!NumberRowKey::isPlaceKnown(event))
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (modifiers != Qt::ControlModifier && modifiers != (Qt::ControlModifier | Qt::ShiftModifier))
        return std::nullopt;
    const std::optional<int> digit = NumberRowKey::digit(event);
    if (!digit)
        return std::nullopt;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(Qt::Key_0 + *digit)));
}

void collect(const QList<QAction*>& actions, QList<QAction*>& into)
{
    for (QAction* action : actions) {
        if (into.contains(action))
            continue;
        into.append(action);
        if (QMenu* menu = action->menu())
            collect(menu->actions(), into);
    }
}

} // namespace

NumberRowShortcuts::NumberRowShortcuts(QObject* parent)
    : QObject(parent)
{
}

void NumberRowShortcuts::install()
{
    static NumberRowShortcuts* shortcuts = nullptr;
    if (shortcuts || !qApp)
        return;
    shortcuts = new NumberRowShortcuts(qApp);
    qApp->installEventFilter(shortcuts);
}

QList<QAction*> NumberRowShortcuts::digitActions(QWidget& window, const QKeyEvent& event)
{
    const std::optional<QKeySequence> sequence = digitSequence(event);
    if (!sequence)
        return {};
    QList<QAction*> actions;
    collect(window.actions(), actions);
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly))
        collect(bar->actions(), actions);
    QList<QAction*> named;
    for (QAction* action : std::as_const(actions)) {
        if (action->shortcuts().contains(*sequence))
            named.append(action);
    }
    return named;
}

bool NumberRowShortcuts::trigger(QWidget& window, const QKeyEvent& event)
{
    for (QAction* action : digitActions(window, event)) {
        if (action->isEnabled()) {
            action->trigger();
            return true;
        }
    }
    return false;
}

bool NumberRowShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // An open menu takes its own keys.
    if ((event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        || QApplication::activePopupWidget())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        // Here only when no widget on the way took the press.
        if (widget->isWindow() && trigger(*widget, *key)) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    // A key whose digit names none of the window's items keeps the shortcuts of what it gives:
    // AZERTY's 6 key zooms out as Ctrl+-.
    if (digitActions(*widget->window(), *key).isEmpty())
        return QObject::eventFilter(watched, event);
    // Kept from Qt's matching by characters: the press goes to the widget with the keyboard.
    event->accept();
    return true;
}

} // namespace kestrion
