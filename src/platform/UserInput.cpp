#include "platform/UserInput.h"

#include <QCoreApplication>
#include <QInputEvent>
#include <QPointer>

#include <chrono>

namespace kestrion {

namespace {

// A delivery slower than this by the clocks is taken for a jump of the window system's clock
// (it counts milliseconds in 32 bits and wraps), which starts the comparison afresh.
constexpr qint64 longestDelivery = 60000;

} // namespace

UserInput::UserInput(QObject* parent)
    : QObject(parent)
{
    parent->installEventFilter(this);
}

UserInput& UserInput::shared()
{
    // A child of the application, so that it goes with it.
    static QPointer<UserInput> instance;
    if (!instance)
        instance = new UserInput(QCoreApplication::instance());
    return *instance;
}

qint64 UserInput::now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 UserInput::happenedAt(const QInputEvent& event)
{
    const qint64 delivered = now();
    const auto stamp = static_cast<qint64>(event.timestamp());
    if (stamp == 0)
        return delivered;
    const qint64 offset = delivered - stamp;
    if (!m_hasClockOffset || offset < m_clockOffset || offset - m_clockOffset > longestDelivery) {
        m_clockOffset = offset;
        m_hasClockOffset = true;
    }
    return stamp + m_clockOffset;
}

bool UserInput::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    // A shortcut's press reaches no widget as a key press.
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        ++m_serial;
        happenedAt(*static_cast<QInputEvent*>(event));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrion
