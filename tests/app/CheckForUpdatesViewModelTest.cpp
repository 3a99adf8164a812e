/*
 * Tests the view model between an updater and the user. Whether a check can be offered follows the
 * updater's canCheckForUpdatesChanged signal, and it is false with no updater at all. Each
 * checkFinished result becomes a plain-text message box that the model keeps as lastMessage. A
 * stub updater that does nothing on a check lets the tests drive both signals by hand.
 */
#include "app/CheckForUpdatesViewModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrion;
using Outcome = UpdateCheckResult::Outcome;

namespace {

// The test sets the answer to canCheckForUpdates. Checking does nothing, so every result comes
// from a signal the test emits.
class SwitchableUpdater final : public Updater {
public:
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { }
    bool canCheck = true;
};

TEST(CheckForUpdatesViewModelTest, FollowsTheUpdaterFromTheStart)
{
    SwitchableUpdater updater;
    CheckForUpdatesViewModel model(&updater);
    EXPECT_TRUE(model.canCheckForUpdates());
    updater.canCheck = false;
    // The field is changed before the signal goes out, so the model sees the same answer whether
    // it reads the argument or asks again.
    Q_EMIT updater.canCheckForUpdatesChanged(false);
    EXPECT_FALSE(model.canCheckForUpdates());
    EXPECT_FALSE(CheckForUpdatesViewModel(nullptr).canCheckForUpdates());
}

TEST(CheckForUpdatesViewModelTest, AFailedCheckIsNeverReportedAsUpToDate)
{
    SwitchableUpdater updater;
    CheckForUpdatesViewModel model(&updater);
    struct Case {
        UpdateCheckResult result;
        QString title;
        QString text;
    };
    // There is one case per outcome. With CouldNotCheck, the result's error text leads the message
    // and "Try again later." follows it on a new line.
    const std::vector<Case> cases {
        { { Outcome::UpdateAvailable, QStringLiteral("1.0"), QStringLiteral("1.1"), {}, {} },
            QStringLiteral("A new version of Kestrion is available"),
            QStringLiteral("Kestrion 1.1 is available; you have 1.0.") },
        { { Outcome::UpToDate, QStringLiteral("1.0"), QStringLiteral("1.0"), {}, {} },
            QStringLiteral("You\u2019re up to date"), QStringLiteral("Kestrion 1.0 is the newest version available.") },
        { { Outcome::CouldNotCheck, QStringLiteral("1.0"), {}, {}, QStringLiteral("Host not found") },
            QStringLiteral("Kestrion could not check for updates"),
            QStringLiteral("Host not found\nTry again later.") },
    };
    for (const Case& c : cases) {
        Q_EMIT updater.checkFinished(c.result);
        auto* box = qobject_cast<QMessageBox*>(model.lastMessage());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), c.title);
        EXPECT_EQ(box->text(), c.text);
        // Plain text, so whatever the result carries is shown as it stands and is not taken as
        // rich text.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // Closed so that no box stays open into the next case.
        box->close();
    }
}

// An answer that comes once the user went on typing waits beside their window and takes no key.
TEST(CheckForUpdatesViewModelTest, AnAnswerAfterTheUserTypedOnTakesNoKeyboard)
{
    SwitchableUpdater updater;
    CheckForUpdatesViewModel model(&updater);
    // Run once with nothing typed and once with a key typed after the check began.
    for (const bool typesOn : { false, true }) {
        SCOPED_TRACE(typesOn);
        QWidget window;
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        model.checkForUpdates();
        if (typesOn) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            // A key sent to the window after checkForUpdates stands for the user going on typing
            // before the answer comes.
            QCoreApplication::sendEvent(&window, &key);
        }
        Q_EMIT updater.checkFinished({ Outcome::UpToDate, QStringLiteral("1.0"), QStringLiteral("1.0"), {}, {} });
        QWidget* box = model.lastMessage();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        if (typesOn) {
            // A short wait gives any activation of the box time to happen before the active window
            // is read.
            QTest::qWait(50);
            EXPECT_EQ(QApplication::activeWindow(), &window);
        } else {
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        }
        box->close();
    }
}

} // namespace
