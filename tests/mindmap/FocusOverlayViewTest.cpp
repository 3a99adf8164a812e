/*
 * Exercises FocusOverlayView, the pill that shows a sermon's word count and reading minutes, on a
 * real shown widget driven by a manual clock. The fixture connects the overlay to a document, to
 * preferences stored in a temporary folder and to a ManualClock. advance then moves time forward
 * and calls tick directly instead of waiting. The tests send pointer, key and window events
 * through QTest and check the label, whether the pill is shown, its opacity and where it sits.
 */
#include "mindmap/FocusOverlayView.h"

#include "document/SermonDocument.h"
#include "platform/Preferences.h"
#include "support/ManualClock.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrion;

namespace {

class FocusOverlayViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = SermonNode::create(QStringLiteral("Grace"));
        root->addChild(QStringLiteral("Amazing grace, how sweet"));
        document = std::make_unique<SermonDocument>(root);
        preferences = std::make_unique<Preferences>(
            std::make_unique<SettingsStore>(folder.filePath(QStringLiteral("prefs.ini"))));
        host.resize(600, 400);
        // The overlay is a child of host, so host deletes it.
        overlay = new FocusOverlayView(*document, &host);
        overlay->setPreferences(preferences.get());
        overlay->setAnimationClock(&clock);
        overlay->setGeometry(host.rect());
        host.show();
        // Waiting for the window to be exposed lets the overlay install its activity monitor and
        // start its fade timer before any test runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // Moves the manual clock forward, then runs one tick so the overlay sees the new time.
    void advance(double seconds)
    {
        clock.advance(seconds);
        overlay->tick();
    }

    // Lets the pill fade out entirely.
    void rest()
    {
        // The delay makes the pill start hiding, and the full fade duration then brings its
        // opacity down to 0.
        advance(FocusOverlayView::fadeDelaySeconds);
        advance(FocusOverlayView::fadeDuration);
        ASSERT_FALSE(overlay->isPillShown());
        ASSERT_EQ(overlay->pillOpacity(), 0.0);
    }

    QWindow* window() { return host.windowHandle(); }

    QTemporaryDir folder;
    test::ManualClock clock;
    SermonNodePtr root;
    std::unique_ptr<SermonDocument> document;
    std::unique_ptr<Preferences> preferences;
    // Members are destroyed in reverse order, so host, and the overlay it owns, go before the
    // document and the preferences the overlay was given.
    QWidget host;
    FocusOverlayView* overlay = nullptr;
};

// Minutes are words divided by pace, rounded up: 121 at 120 gives 2, and 241 gives 3. Zero words
// shows no minutes at all.
TEST(FocusOverlayViewText, WordsAndMinutesRoundUpWithoutASingular)
{
    const struct {
        qint64 words;
        qint64 pace;
        const char* text;
    } cases[] = {
        { 0, 120, "0 words" },
        { 1, 120, "1 words · 1 min" },
        { 120, 120, "120 words · 1 min" },
        { 121, 120, "121 words · 2 min" },
        { 241, 120, "241 words · 3 min" },
        { 130, 130, "130 words · 1 min" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FocusOverlayView::overlayLabelText(c.words, c.pace), QString::fromUtf8(c.text)) << c.words;
}

TEST_F(FocusOverlayViewTest, FollowsEditsAndThePaceAndReadsAPaceBelowOneAsTheDefault)
{
    // Grace plus "Amazing grace, how sweet" makes 1 + 4 = 5 words.
    EXPECT_EQ(overlay->labelText(), QStringLiteral("5 words · 1 min"));

    // 121 words: two minutes at 120, one at 160.
    root->addChild(QString(QStringLiteral("word ")).repeated(116));
    // The child was added to the node directly, not through the document, so contentEdited is
    // emitted by hand; processEvents lets any queued recount run.
    Q_EMIT document->contentEdited();
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay->labelText(), QStringLiteral("121 words · 2 min"));
    preferences->setReadingPaceWPM(160);
    // At 160 words a minute, 121 words round up to 1 minute.
    EXPECT_EQ(overlay->labelText(), QStringLiteral("121 words · 1 min"));

    // A hand-edited pace of 0 or below would divide by zero or give nonsense.
    for (const qint64 pace : { 0, -30 }) {
        // Both paces give the same label as a pace of 120.
        preferences->setReadingPaceWPM(pace);
        EXPECT_EQ(overlay->labelText(), QStringLiteral("121 words · 2 min")) << pace;
    }
}

TEST_F(FocusOverlayViewTest, StartsShownAndFadesThreeSecondsAfterTheLastPointerActivity)
{
    EXPECT_TRUE(overlay->isActivityMonitorInstalled());
    EXPECT_TRUE(overlay->isFadeTimerActive());
    EXPECT_TRUE(overlay->isPillShown());
    EXPECT_EQ(overlay->pillOpacity(), 1.0);

    // 2.9 s is still under the delay.
    advance(2.9);
    EXPECT_TRUE(overlay->isPillShown());
    // Movement restarts the count.
    QTest::mouseMove(window(), QPoint(100, 100));
    advance(2.9);
    EXPECT_TRUE(overlay->isPillShown());
    // 0.2 s more makes 3.1 s since the movement, past the delay, so the pill hides and the timer
    // stops.
    advance(0.2);
    EXPECT_FALSE(overlay->isPillShown());
    EXPECT_FALSE(overlay->isFadeTimerActive());

    // The fade takes 0.3 s, easing in and out.
    advance(FocusOverlayView::fadeDuration / 2);
    EXPECT_GT(overlay->pillOpacity(), 0.0);
    EXPECT_LT(overlay->pillOpacity(), 1.0);
    advance(FocusOverlayView::fadeDuration);
    EXPECT_EQ(overlay->pillOpacity(), 0.0);
}

TEST_F(FocusOverlayViewTest, MovementEitherButtonAndComingBackBringItBackButKeysAndDragsDoNot)
{
    rest();
    // A key press alone leaves the hidden pill hidden.
    QTest::keyClick(&host, Qt::Key_A);
    EXPECT_FALSE(overlay->isPillShown());

    QTest::mouseMove(window(), QPoint(50, 60));
    EXPECT_TRUE(overlay->isPillShown());
    advance(FocusOverlayView::fadeDuration);
    EXPECT_EQ(overlay->pillOpacity(), 1.0);

    rest();
    QTest::mouseClick(window(), Qt::RightButton, {}, QPoint(50, 60));
    EXPECT_TRUE(overlay->isPillShown());

    // A drag: the press counts, the movement with the button held does not.
    rest();
    QTest::mousePress(window(), Qt::LeftButton, {}, QPoint(50, 60));
    EXPECT_TRUE(overlay->isPillShown());
    advance(2.0);
    QTest::mouseMove(window(), QPoint(200, 160));
    // 2.0 s plus 1.1 s is 3.1 s since the press. The move with the button held did not restart the
    // count, so the pill hides.
    advance(1.1);
    EXPECT_FALSE(overlay->isPillShown());
    QTest::mouseRelease(window(), Qt::LeftButton, {}, QPoint(200, 160));

    // Coming back to its window from another one, by keyboard too.
    rest();
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&host, &activation);
    EXPECT_TRUE(overlay->isPillShown());
}

TEST_F(FocusOverlayViewTest, HidingRemovesTheMonitorAndTheTimerAndShowingInstallsThemAfresh)
{
    // While hidden, the overlay has no monitor or timer, so ten seconds pass without a fade.
    host.hide();
    EXPECT_FALSE(overlay->isActivityMonitorInstalled());
    EXPECT_FALSE(overlay->isFadeTimerActive());
    advance(10);
    EXPECT_TRUE(overlay->isPillShown());

    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(overlay->isActivityMonitorInstalled());
    // After showing again, rest confirms the new timer fades the pill, and movement brings it
    // back.
    rest();
    QTest::mouseMove(window(), QPoint(20, 20));
    EXPECT_TRUE(overlay->isPillShown());
}

TEST_F(FocusOverlayViewTest, PillSitsSixteenPointsFromTheBottomLeftAndTakesNoClicks)
{
    const QRectF pill = overlay->pillRect();
    // edgeInset separates the pill from both the left and the bottom edge.
    EXPECT_EQ(pill.left(), FocusOverlayView::edgeInset);
    EXPECT_EQ(pill.bottom(), overlay->height() - FocusOverlayView::edgeInset);
    EXPECT_GT(pill.width(), 2 * FocusOverlayView::horizontalPadding);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
