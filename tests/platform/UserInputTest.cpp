#include "platform/UserInput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kestrion;

namespace {

void send(QEvent::Type type, ulong stamp = 0)
{
    QWidget somewhere;
    QKeyEvent key(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    key.setTimestamp(stamp);
    QCoreApplication::sendEvent(&somewhere, &key);
}

} // namespace

TEST(UserInputTest, EveryPressOfTheUserCountsAndNothingElse)
{
    UserInput& input = UserInput::shared();
    const quint64 before = input.serial();
    send(QEvent::KeyRelease);
    QWidget somewhere;
    QEvent other(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&somewhere, &other);
    EXPECT_FALSE(input.hasActedSince(before));

    send(QEvent::KeyPress);
    EXPECT_TRUE(input.hasActedSince(before));
    const quint64 afterKey = input.serial();
    send(QEvent::ShortcutOverride);
    EXPECT_TRUE(input.hasActedSince(afterKey));
    const quint64 afterShortcut = input.serial();
    QTest::mouseClick(&somewhere, Qt::LeftButton);
    EXPECT_TRUE(input.hasActedSince(afterShortcut));
}

// The window system stamps its events with a clock of its own: the quickest delivery seen sets
// it against ours, and a stamp far from it (the clock wrapped) starts afresh.
TEST(UserInputTest, AStampIsSetAgainstTheQuickestDelivery)
{
    UserInput& input = UserInput::shared();
    const auto keyAt = [&input](ulong stamp) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        key.setTimestamp(stamp);
        return input.happenedAt(key);
    };
    const qint64 start = UserInput::now();
    const ulong base = 5000000;
    keyAt(base);
    QTest::qWait(30);
    // Delivered late, it happened when its stamp says.
    const qint64 late = keyAt(base + 10);
    EXPECT_GE(late, start + 10);
    EXPECT_LE(late, UserInput::now() - 20);
    // Unstamped, it happened when delivered.
    QKeyEvent unstamped(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_GE(input.happenedAt(unstamped), start + 30);
    // The window system's clock started over: its next stamp is taken as delivered.
    const qint64 restarted = keyAt(100);
    EXPECT_GE(restarted, start + 30);
    QTest::qWait(30);
    EXPECT_EQ(keyAt(110), restarted + 10);
}
