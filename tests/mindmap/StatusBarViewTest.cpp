/*
 * Tests the word count and reading time the status bar shows, the pace menu that changes the
 * stored reading pace, and the zoom controls' percentage text and buttons. statusText is checked
 * as a function of a tree and a stored pace alone. A StatusBarView built on a SermonDocument and
 * Preferences is then checked as it follows edits, undo and pace choices. These checks wait with
 * qWaitFor, since the shown text may change only on a later turn of the event loop. Two views over
 * the same document and preferences show that a pace chosen in one reaches the other.
 */
#include "mindmap/StatusBarView.h"

#include "document/SermonDocument.h"
#include "mindmap/ReadingPace.h"
#include "mindmap/ZoomControlsView.h"
#include "platform/PlainButton.h"
#include "platform/Preferences.h"
#include "platform/UndoManager.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace kestrion;

namespace {

// A root whose texts hold the given number of words in all, split between two children.
SermonNodePtr treeWithWords(int words)
{
    // Words alternate between the two children, even indices going to the first. For example, 5
    // words give the first child w0 w2 w4 and the second w1 w3. The root gets no text, so it adds
    // no words.
    auto root = SermonNode::create();
    QStringList first;
    QStringList second;
    for (int i = 0; i < words; ++i)
        (i % 2 ? second : first) << QStringLiteral("w%1").arg(i);
    root->addChild(first.join(u' '));
    root->addChild(second.join(u' '));
    return root;
}

class StatusBarViewTest : public ::testing::Test {
protected:
    std::unique_ptr<Preferences> openPreferences()
    {
        // Each preferences object reads and writes prefs.ini in the fixture's temporary folder. A
        // test therefore starts with nothing stored, so the pace is 120 until one is chosen.
        return std::make_unique<Preferences>(
            std::make_unique<SettingsStore>(m_folder.filePath(QStringLiteral("prefs.ini"))));
    }

    // The folder is removed with its files when the fixture is destroyed.
    QTemporaryDir m_folder;
};

} // namespace

TEST(ReadingPaceTest, FourPacesByRawValueInOrderWithTheirTitles)
{
    ASSERT_EQ(allReadingPaces.size(), 4u);
    const QStringList titles { "Slow (100 wpm)", "Moderate (120 wpm)", "Normal (140 wpm)", "Brisk (160 wpm)" };
    for (size_t i = 0; i < allReadingPaces.size(); ++i) {
        // Pace i is 100 + 20·i words per minute, giving 100, 120, 140 and 160. Any other value,
        // such as 110 or 161, maps to no pace.
        EXPECT_EQ(rawValue(allReadingPaces[i]), 100 + 20 * static_cast<qint64>(i));
        EXPECT_EQ(title(allReadingPaces[i]), titles[static_cast<qsizetype>(i)]);
        EXPECT_EQ(readingPaceFromRawValue(rawValue(allReadingPaces[i])), allReadingPaces[i]);
    }
    for (qint64 other : { 0, 110, 130, -120, 161 })
        EXPECT_EQ(readingPaceFromRawValue(other), std::nullopt) << other;
}

TEST(StatusTextTest, WordsAndMinutesAtThePace)
{
    struct Case {
        int words;
        qint64 storedPace;
        QString expected;
    };
    // Minutes are words divided by pace, rounded up. 121 / 120 is just over 1, so 2 min, while 240
    // / 120 is exactly 2. 261 / 130 is just over 2, so 3. Zero words show no time at all.
    const Case cases[] {
        { 0, 120, "0 words" },
        { 1, 120, "1 words · 1 min @120wpm" },
        { 120, 120, "120 words · 1 min @120wpm" },
        { 121, 120, "121 words · 2 min @120wpm" },
        { 240, 120, "240 words · 2 min @120wpm" },
        { 241, 120, "241 words · 3 min @120wpm" },
        // A pace that is none of the four is used as it stands.
        { 261, 130, "261 words · 3 min @130wpm" },
        // A pace below 1 can only come from outside the program: it reads as 120.
        { 241, 0, "241 words · 3 min @120wpm" },
        { 241, -40, "241 words · 3 min @120wpm" },
        { 5, std::numeric_limits<qint64>::max(),
            QStringLiteral("5 words · 1 min @%1wpm").arg(std::numeric_limits<qint64>::max()) },
    };
    // The largest qint64 pace must not overflow, so 5 words still round up to 1 min.
    for (const Case& c : cases)
        EXPECT_EQ(StatusBarView::statusText(treeWithWords(c.words), c.storedPace), c.expected) << c.words;
}

TEST(StatusTextTest, BlankTextsAreNoWordsAndFoldedBranchesCount)
{
    auto blank = SermonNode::create(QStringLiteral("  "));
    // Whitespace alone, including a tab and the line separator U+2028, counts as no words.
    blank->addChild(QStringLiteral("\t") + QChar(u'\u2028'));
    EXPECT_EQ(StatusBarView::statusText(blank, 120), "0 words");
    EXPECT_EQ(StatusBarView::statusText(nullptr, 120), "0 words");

    auto root = SermonNode::create(QStringLiteral("Title"));
    root->addChild(QStringLiteral("Folded"))->addChild(QStringLiteral("hidden words here"));
    root->children().front()->setCollapsed(true);
    // Folded children still count: Title, Folded and the three hidden words make 5.
    EXPECT_EQ(StatusBarView::statusText(root, 120), "5 words · 1 min @120wpm");
}

TEST_F(StatusBarViewTest, PaceMenuChecksTheStoredPaceAndChoosingOneReachesEveryBar)
{
    auto preferences = openPreferences();
    // 130 is not one of the four paces, so no menu item starts checked, yet the text uses it: 300
    // / 130 is about 2.3, rounded up to 3 min.
    ASSERT_TRUE(preferences->setReadingPaceWPM(130));
    SermonDocument document(treeWithWords(300));
    StatusBarView bar(document, *preferences);
    StatusBarView otherWindow(document, *preferences);

    const QList<QAction*> actions = bar.paceActions();
    ASSERT_EQ(actions.size(), 4);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->text(), title(allReadingPaces[static_cast<size_t>(i)]));
        EXPECT_TRUE(actions[i]->isCheckable());
        EXPECT_FALSE(actions[i]->isChecked());
    }
    EXPECT_EQ(bar.paceMenu()->actions().size(), 4);
    EXPECT_EQ(bar.currentStatusText(), "300 words · 3 min @130wpm");

    // Choosing Brisk writes 160 to preferences, giving 300 / 160 = 1.875, so 2 min. The other view
    // over the same preferences updates its text and checks the same item.
    actions[3]->trigger();
    EXPECT_EQ(preferences->readingPaceWPM(), 160);
    EXPECT_TRUE(actions[3]->isChecked());
    EXPECT_EQ(bar.currentStatusText(), "300 words · 2 min @160wpm");
    EXPECT_EQ(otherWindow.currentStatusText(), "300 words · 2 min @160wpm");
    EXPECT_TRUE(otherWindow.paceActions()[3]->isChecked());

    // Choosing the pace that is stored already keeps it checked.
    actions[3]->trigger();
    EXPECT_TRUE(actions[3]->isChecked());
    // Exactly one pace stays checked.
    EXPECT_EQ(std::count_if(actions.begin(), actions.end(), [](QAction* a) { return a->isChecked(); }), 1);
}

TEST_F(StatusBarViewTest, TextFollowsEditsUndoAndTextsWithoutAStepOfTheirOwn)
{
    auto preferences = openPreferences();
    auto root = treeWithWords(2);
    SermonDocument document(root);
    UndoManager undoManager;
    StatusBarView bar(document, *preferences);
    EXPECT_EQ(bar.currentStatusText(), "2 words · 1 min @120wpm");

    // recordUndo is given the root's id and the undo manager before the edit so that undo can
    // bring the tree back. Turning w0 into three words makes 3 + 1 = 4.
    document.recordUndo(root->id(), &undoManager);
    root->children().front()->setText(QStringLiteral("one two three"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.currentStatusText() == QStringLiteral("4 words · 1 min @120wpm"); }))
        << bar.currentStatusText().toStdString();
    undoManager.undo();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.currentStatusText() == QStringLiteral("2 words · 1 min @120wpm"); }))
        << bar.currentStatusText().toStdString();

    // Undo put a copy of the tree in place.
    document.root()->addChild(QStringLiteral("typed into a new node"));
    // contentEdited is emitted by hand after the node is added, and the bar counts the tree now at
    // the document's root: 2 words plus 5 new ones make 7.
    Q_EMIT document.contentEdited();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.currentStatusText() == QStringLiteral("7 words · 1 min @120wpm"); }))
        << bar.currentStatusText().toStdString();
}

// Keystrokes in the columns add their change in words to the count; anything else counts
// the whole sermon again, even in the same turn of the event loop as a keystroke.
TEST_F(StatusBarViewTest, KeystrokesAddTheirWordsAndOtherChangesCountAgain)
{
    auto preferences = openPreferences();
    auto root = treeWithWords(2);
    SermonDocument document(root);
    StatusBarView bar(document, *preferences);
    // Returns an empty string if the bar shows text within qWaitFor's timeout, and otherwise the
    // text it shows, so a failure prints what the bar said.
    const auto shows = [&](const QString& text) {
        return QTest::qWaitFor([&] { return bar.currentStatusText() == text; }) ? QString() : bar.currentStatusText();
    };

    // w0 becomes three words by keystroke: 3 + 1 = 4.
    document.writeNodeText(*root->children().front(), QStringLiteral("one two three"));
    EXPECT_EQ(shows(QStringLiteral("4 words · 1 min @120wpm")), QString());

    // The new child is added without a keystroke, so contentEdited is emitted to have the bar
    // count the whole tree again: 4 plus five and six make 6.
    root->addChild(QStringLiteral("five six"));
    Q_EMIT document.contentEdited();
    EXPECT_EQ(shows(QStringLiteral("6 words · 1 min @120wpm")), QString());

    document.writeNodeText(*root->children().back(), QString());
    root->children().front()->setText(QStringLiteral("one"));
    Q_EMIT document.contentEdited();
    // A keystroke clears the last child, the first child is set directly, a full recount is asked
    // for and a keystroke titles the root, all in one turn. The result must equal a fresh count:
    // one, w1 and the five title words make 7, and the cleared child adds none.
    document.writeNodeText(*root, QStringLiteral("a title of five words"));
    EXPECT_EQ(shows(QStringLiteral("7 words · 1 min @120wpm")), QString());
}

TEST(ZoomControlsViewTest, PercentageTexts)
{
    // The text is the scale times 100, rounded to the nearest whole number, so 0.125 gives 12.5,
    // shown as 13, and -0.125 gives -13. NaN and either infinity fall back to 100%.
    const std::pair<qreal, QString> cases[] {
        { 1.0, "100%" },
        { 0.1, "10%" },
        { 3.0, "300%" },
        { 1.2, "120%" },
        { 0.125, "13%" },
        { 0.333, "33%" },
        { -0.125, "-13%" },
        { 1.0e300, "1000000000000000%" },
        { std::numeric_limits<qreal>::quiet_NaN(), "100%" },
        { std::numeric_limits<qreal>::infinity(), "100%" },
        { -std::numeric_limits<qreal>::infinity(), "100%" },
    };
    for (const auto& [scale, text] : cases)
        EXPECT_EQ(ZoomControlsView::percentageText(scale), text) << scale;
}

TEST(ZoomControlsViewTest, EachTargetCallsItsClosureOnceAnywhereInItsFrame)
{
    ZoomControlsView view;
    int in = 0;
    int out = 0;
    int reset = 0;
    view.setOnZoomIn([&] { ++in; });
    view.setOnZoomOut([&] { ++out; });
    view.setOnReset([&] { ++reset; });
    view.setScale(1.5);
    view.show();
    EXPECT_EQ(view.percentageButton()->text(), "150%");
    // Each round button is 28 by 28 pixels once shown, so clicks at (1, 1) and (26, 26) land in
    // opposite corners of its frame.
    EXPECT_EQ(view.zoomOutButton()->size(), QSize(28, 28));
    EXPECT_EQ(view.zoomInButton()->size(), QSize(28, 28));
    EXPECT_GE(view.percentageButton()->width(), 40);

    // A corner of the frame, far from the symbol's strokes.
    QTest::mouseClick(view.zoomOutButton(), Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(view.zoomInButton(), Qt::LeftButton, {}, QPoint(26, 26));
    QTest::mouseClick(view.percentageButton(), Qt::LeftButton);
    // Each click calls its own closure exactly once.
    EXPECT_EQ(out, 1);
    EXPECT_EQ(in, 1);
    EXPECT_EQ(reset, 1);
}
