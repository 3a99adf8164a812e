/*
 * Filters every application event while the guard lives. The first expose of the box's window
 * stamps m_shownAt, and key and shortcut events for any widget in that window pass only when
 * takes() accepts them. A press refused at its ShortcutOverride also drops the Shortcut it would
 * fire, and a release passes only for a key whose press was taken.
 */
#include "platform/BoxKeyGuard.h"

#include "platform/UserInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace kestrion {

BoxKeyGuard::BoxKeyGuard(QWidget* box)
    : m_box(box)
{
    // Every key reaches the widget with the keyboard in the box, not the box itself.
    qApp->installEventFilter(this);
}

BoxKeyGuard::~BoxKeyGuard()
{
    qApp->removeEventFilter(this);
}

bool BoxKeyGuard::takes(const QKeyEvent& key)
{
    if (key.isAutoRepeat())
        return m_pressed.contains(key.key());
    // Until the window is exposed m_shownAt is -1, so every fresh press is refused; afterwards, a
    // press stamped at or after the expose passes.
    return m_shownAt >= 0 && UserInput::shared().happenedAt(key) >= m_shownAt;
}

bool BoxKeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_box)
        return false;
    const QEvent::Type type = event->type();

    if (type == QEvent::Expose && m_shownAt < 0 && watched == m_box->windowHandle()
        && m_box->windowHandle()->isExposed())
        m_shownAt = UserInput::now();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride
        && type != QEvent::Shortcut)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_box)
        return false;
    if (type == QEvent::Shortcut)
        return m_dropsShortcut;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (type) {
    case QEvent::ShortcutOverride:
        m_dropsShortcut = !takes(*key);
        if (!m_dropsShortcut)
            return false;
        // Claimed, so that no shortcut runs; the press that follows is dropped below.
        key->accept();
        return true;
    case QEvent::KeyPress:
        if (!takes(*key))
            return true;
        m_pressed.insert(key->key());
        return false;
    default:
        return !m_pressed.remove(key->key());
    }
}

} // namespace kestrion
