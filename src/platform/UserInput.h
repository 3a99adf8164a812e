#pragma once

#include <QObject>

class QInputEvent;

namespace kestrion {

// Watches the user's own presses (keys, mouse buttons) across the application, so that what
// lands later can tell whether the user went on working since a command, and a box can tell a
// key typed before it was on screen from one typed at it. Main thread only.
class UserInput : public QObject {
    Q_OBJECT
public:
    // Watching from the first call on, for as long as the application lives.
    static UserInput& shared();

    // Grows with every press.
    quint64 serial() const { return m_serial; }
    bool hasActedSince(quint64 serial) const { return m_serial != serial; }

    // Milliseconds on the steady clock.
    static qint64 now();
    // When the event happened on that clock: from the window system's time stamp, set against
    // the quickest delivery seen so far, since an event is never delivered before it happened.
    // Events without a stamp (made by the program or a test) happened when they are delivered.
    qint64 happenedAt(const QInputEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit UserInput(QObject* parent);

    quint64 m_serial = 0;
    // The steady clock minus the window system's, as small as deliveries have shown it.
    qint64 m_clockOffset = 0;
    bool m_hasClockOffset = false;
};

} // namespace kestrion
