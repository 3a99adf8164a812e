#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>

#include <chrono>

class QWidget;

namespace kestrion {

// Keeps a box the user did not ask for (raised by a timer while they type) from taking keys
// meant for where they were typing: key presses reaching it are dropped until the keys have
// paused for settleTime since it showed, and a key already down when it showed is never
// taken (neither its repeats nor its release, so a Space or Return under way clicks nothing).
class UnaskedKeyGuard : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultSettleTime { 500 };

    // Watches the box's keys for as long as this object lives; the box must outlive it.
    explicit UnaskedKeyGuard(QWidget* box, std::chrono::milliseconds settleTime = defaultSettleTime);
    ~UnaskedKeyGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isSettled() const;

    QWidget* m_box;
    std::chrono::milliseconds m_settleTime;
    // Since the box showed, or since the last key dropped.
    QElapsedTimer m_quiet;
    // Keys the box took the press of.
    QSet<int> m_pressed;
};

} // namespace kestrion
