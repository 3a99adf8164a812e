/*
 * Gtest cases that drive each delivery control on its own, with no DeliveryView around it. The
 * play button runs against a DeliveryTimer on a manual clock, and the follow button against a
 * DeliveryCanvasState. The nav overlay is checked through its button list and navigate callback.
 * The settings bar runs against Preferences stored in a file inside a temporary folder, and the
 * Fullscreen box is measured for contrast in both appearances. Every test builds its own objects,
 * except that Appearance::shared() is process-wide, so the appearance test puts it back through a
 * scope guard.
 */
#include "delivery/DeliveryCanvasState.h"
#include "delivery/DeliveryNavOverlay.h"
#include "delivery/DeliveryRunnerPlayButton.h"
#include "delivery/DeliverySettingsBar.h"
#include "delivery/DeliveryTimer.h"
#include "delivery/FollowRunnerButton.h"
#include "platform/Appearance.h"
#include "platform/Preferences.h"
#include "support/ContrastRatio.h"
#include "support/ManualClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace kestrion;

TEST(DeliveryControlsTest, ThePlayButtonFollowsAndDrivesTheCountdown)
{
    test::ManualClock clock;
    // The manual clock keeps real time out of the test, so every state checked follows only from
    // the clicks.
    DeliveryTimer timer(10, &clock);
    DeliveryRunnerPlayButton button(timer);
    EXPECT_EQ(button.symbolName(), QStringLiteral("play.circle.fill"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Play"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Play / Pause"));
    // Each click flips the timer between Running and Paused, and the button's symbol and
    // accessible name follow the new state at once.
    button.click();
    EXPECT_EQ(timer.state(), TimerState::Running);
    EXPECT_EQ(button.symbolName(), QStringLiteral("pause.circle.fill"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Pause"));
    button.click();
    EXPECT_EQ(timer.state(), TimerState::Paused);
    EXPECT_EQ(button.symbolName(), QStringLiteral("play.circle.fill"));
    button.click();
    EXPECT_EQ(timer.state(), TimerState::Running);
    // Only the disc takes clicks, not the corners of its square.
    button.resize(button.sizeHint());
    button.show();
    // Point (1, 1) lies in the corner of the size-hint square, outside the disc, so the timer must
    // stay Running as the third click left it.
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(timer.state(), TimerState::Running);
}

TEST(DeliveryControlsTest, TheFollowButtonSwitchesFollowing)
{
    DeliveryCanvasState state;
    int decelerationStops = 0;
    // Counts calls to the deceleration hook, so the test can check that turning following on stops
    // scrolling momentum exactly once.
    state.stopScrollDeceleration = [&] { ++decelerationStops; };
    FollowRunnerButton button(state);
    EXPECT_EQ(button.symbolName(), QStringLiteral("eye"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Follow runner"));
    button.click();
    EXPECT_TRUE(state.followRunner());
    EXPECT_EQ(button.symbolName(), QStringLiteral("eye.fill"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Stop following runner"));
    EXPECT_EQ(decelerationStops, 1);
    // Under the runner line of the centred column, or at 129 when the window is narrower.
    EXPECT_EQ(FollowRunnerButton::centre(QSizeF(1250, 600), 700), QPointF(200 + 129, 568));
    EXPECT_EQ(FollowRunnerButton::centre(QSizeF(700, 600), 700), QPointF(129, 568));
}

TEST(DeliveryControlsTest, TheOverlayOffersTheNextSubPointAboveTheNextMainPoint)
{
    DeliveryNavOverlay overlay;
    std::vector<QUuid> jumps;
    overlay.setOnNavigate([&](const QUuid& id) { jumps.push_back(id); });
    const NavTarget main { QUuid::createUuid(), 1, QStringLiteral("The Welcome") };
    const NavTarget sub { QUuid::createUuid(), 2, QStringLiteral("The robe") };
    // The third argument is the base size that textSize scales per level; the fourth is the width
    // the buttons must fit in, as the 300 case below shows.
    overlay.setTargets(main, sub, 15, 600);
    overlay.show();
    QList<QAbstractButton*> buttons = overlay.buttons();
    ASSERT_EQ(buttons.size(), 2);
    // The sub-point button comes first in the list and sits higher on screen than the main-point
    // button.
    EXPECT_EQ(buttons[0]->accessibleName(), sub.text);
    EXPECT_EQ(buttons[1]->accessibleName(), main.text);
    EXPECT_TRUE(buttons[0]->isVisible());
    EXPECT_LT(buttons[0]->y(), buttons[1]->y());
    // A click reports the id of that button's target through the navigate callback, and only once.
    buttons[1]->click();
    EXPECT_EQ(jumps, std::vector<QUuid>({ main.id }));

    // Built again after the overlay is shown, the buttons show too.
    overlay.setTargets(main, std::nullopt, 15, 600);
    ASSERT_EQ(overlay.buttons().size(), 1);
    EXPECT_TRUE(overlay.buttons().front()->isVisible());
    // The same target given as both main and sub yields one button, not two.
    overlay.setTargets(main, main, 15, 600);
    EXPECT_EQ(overlay.buttons().size(), 1);
    overlay.setTargets(std::nullopt, std::nullopt, 15, 600);
    EXPECT_TRUE(overlay.buttons().isEmpty());

    // Level 1 gets 20 and level 2 gets 16 from a base of 15, and a deep level such as 7 falls back
    // to the base itself.
    EXPECT_EQ(DeliveryNavOverlay::textSize(1, 15), 20);
    EXPECT_EQ(DeliveryNavOverlay::textSize(2, 15), 16);
    EXPECT_EQ(DeliveryNavOverlay::textSize(7, 15), 15);
    // A long heading is cut to one line within the width given.
    overlay.setTargets(NavTarget { main.id, 1, QString(500, u'w') }, std::nullopt, 15, 300);
    EXPECT_LE(overlay.buttons().front()->width(), 300);
}

TEST(DeliveryControlsTest, TheSettingsBarReadsAndWritesTheStoredSettings)
{
    QTemporaryDir folder;
    // A settings file in a temporary folder keeps the test away from real preferences and is
    // removed with the folder.
    Preferences preferences(std::make_unique<SettingsStore>(folder.filePath(QStringLiteral("prefs.ini"))));
    preferences.setDeliveryFontSize(15.5);
    preferences.setDeliveryTextWidth(1000);
    DeliverySettingsBar bar(preferences);
    // A stored 15.5 is shown as 15, not 16, and the font slider spans 12 to 24.
    EXPECT_EQ(bar.fontSizeValue()->text(), QStringLiteral("15"));
    EXPECT_EQ(bar.fontSizeSlider()->minimum(), 12);
    EXPECT_EQ(bar.fontSizeSlider()->maximum(), 24);
    // Line spacing was never set, so 1.8 here is what an empty store yields.
    EXPECT_EQ(bar.lineSpacingValue()->text(), QStringLiteral("1.8"));
    EXPECT_EQ(DeliverySettingsBar::lineSpacingText(3.0), QStringLiteral("3.0"));

    // A narrow window offers one position and shows the width the page then uses; showing it
    // does not overwrite the stored width.
    bar.setMaxTextWidth(400);
    // With 400 available the slider's minimum equals its maximum, leaving one position, and the
    // label shows 400 while the stored 1000 stays.
    EXPECT_EQ(bar.textWidthSlider()->minimum(), bar.textWidthSlider()->maximum());
    EXPECT_EQ(preferences.deliveryTextWidth(), 1000);
    EXPECT_EQ(bar.textWidthValue()->text(), QStringLiteral("400"));

    bar.setMaxTextWidth(1000);
    // Position 15 stores 750, so each width step is 50; a maximum of 1000 then gives the 20
    // positions seen in the view test.
    bar.textWidthSlider()->setValue(15);
    EXPECT_EQ(preferences.deliveryTextWidth(), 750);
    // The spacing slider counts tenths: 23 stores 2.3.
    bar.lineSpacingSlider()->setValue(23);
    EXPECT_DOUBLE_EQ(preferences.deliveryLineSpacing(), 2.3);
    bar.fontSizeSlider()->setValue(20);
    EXPECT_EQ(preferences.deliveryFontSize(), 20);
    bar.fullscreenToggle()->click();
    EXPECT_TRUE(preferences.deliveryFullscreen());
    EXPECT_EQ(bar.fullscreenToggle()->toolTip(), QStringLiteral("Enter fullscreen when timer is running"));

    // A change from another window reaches the bar.
    preferences.setDeliveryFontSize(13);
    // The bar listens for preference changes, so a write made elsewhere moves both the slider and
    // its label.
    EXPECT_EQ(bar.fontSizeSlider()->value(), 13);
    EXPECT_EQ(bar.fontSizeValue()->text(), QStringLiteral("13"));
}

TEST(DeliveryControlsTest, TheWheelOverTheSettingsBarChangesNoSetting)
{
    QTemporaryDir folder;
    Preferences preferences(std::make_unique<SettingsStore>(folder.filePath(QStringLiteral("prefs.ini"))));
    DeliverySettingsBar bar(preferences);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Sends one upward notch of 120 to the centre of each slider; sendEvent delivers it at once,
    // before the checks below.
    for (QSlider* slider : { bar.fontSizeSlider(), bar.lineSpacingSlider(), bar.textWidthSlider() }) {
        const QPointF centre = QRectF(slider->rect()).center();
        QWheelEvent wheel(centre, slider->mapToGlobal(centre), QPoint(0, 120), QPoint(0, 120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(slider, &wheel);
    }
    // All three values are still what an empty store gives, so the wheel moved no slider that
    // writes a setting.
    EXPECT_EQ(preferences.deliveryFontSize(), 15);
    EXPECT_EQ(preferences.deliveryLineSpacing(), 1.8);
    EXPECT_EQ(preferences.deliveryTextWidth(), 700);
}

// The Fullscreen box stands out from its bar as plainly in the dark appearance as in the light,
// made in either and after a switch.
TEST(DeliveryControlsTest, TheFullscreenBoxShowsOnItsBarInEitherAppearance)
{
    QTemporaryDir folder;
    Preferences preferences(std::make_unique<SettingsStore>(folder.filePath(QStringLiteral("prefs.ini"))));
    // The appearance is shared by the whole process, so it is saved and restored even if an
    // assertion ends the test early.
    const AppAppearance saved = Appearance::shared().appearance();
    const auto restore = qScopeGuard([saved] { Appearance::shared().apply(saved); });
    // The most the box's pixels differ from the bar's backdrop.
    const auto edgeContrast = [](const DeliverySettingsBar& bar) {
        QCheckBox* box = bar.fullscreenToggle();
        // Sizes the box to its hint first, so the image and the indicator rectangle match what the
        // style draws.
        box->adjustSize();
        const QColor backdrop = QApplication::palette().color(QPalette::Window);
        QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(backdrop);
        box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        double most = 1;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                most = std::max(most, contrastRatio(image.pixelColor(x, y), backdrop));
        }
        return most;
    };
    Appearance::shared().apply(AppAppearance::Light);
    DeliverySettingsBar madeLight(preferences);
    const double light = edgeContrast(madeLight);
    EXPECT_GE(light, 1.5);
    Appearance::shared().apply(AppAppearance::Dark);
    DeliverySettingsBar madeDark(preferences);
    const double dark = edgeContrast(madeDark);
    // The dark bar must stand out at least as much as the light one did.
    EXPECT_GE(dark, light);
    // A bar built in light and measured after the switch must match one built in dark within 0.05,
    // so it picks up the new palette instead of keeping colours from construction.
    EXPECT_NEAR(edgeContrast(madeLight), dark, 0.05);
    Appearance::shared().apply(AppAppearance::Light);
    EXPECT_NEAR(edgeContrast(madeDark), light, 0.05);
}
