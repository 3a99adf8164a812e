#include "platform/UnaskedKeyGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kestrion {

UnaskedKeyGuard::UnaskedKeyGuard(QWidget* box, std::chrono::milliseconds settleTime)
    : m_box(box)
    , m_settleTime(settleTime)
{
    // Every key reaches the widget with the keyboard in the box, not the box itself.
    qApp->installEventFilter(this);
}

UnaskedKeyGuard::~UnaskedKeyGuard()
{
    qApp->removeEventFilter(this);
}

bool UnaskedKeyGuard::isSettled() const
{
    return m_quiet.isValid() && m_quiet.elapsed() >= m_settleTime.count();
}

bool UnaskedKeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_box && type == QEvent::Show)
        m_quiet.start();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride
        && type != QEvent::Shortcut)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_box)
        return false;
    if (type == QEvent::Shortcut)
        return !isSettled();
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (type) {
    case QEvent::KeyPress:
        if (key->isAutoRepeat() ? m_pressed.contains(key->key()) : isSettled()) {
            m_pressed.insert(key->key());
            return false;
        }
        // Still typing what was meant for elsewhere: the box waits for a pause.
        if (m_quiet.isValid())
            m_quiet.start();
        return true;
    case QEvent::KeyRelease:
        return !m_pressed.remove(key->key());
    default:
        // A shortcut of the box's own (a button's mnemonic) is a key press too.
        return !isSettled();
    }
}

} // namespace kestrion
