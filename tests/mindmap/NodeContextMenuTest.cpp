/*
 * Checks how NodeContextMenu turns a NodeActionState into a list of ContextMenuItem entries, and
 * how create builds a QMenu from those items and a NodeActions set of closures. The first tests
 * use describe to flatten the items to text lines, then compare whole menus or the neighbours of
 * one line, so the order of sections and the separators between them are pinned down. The later
 * tests trigger real menus. They show that a chosen command runs only after control returns to the
 * event loop, and not at all once the canvas object has been destroyed. The last test checks the
 * style given to the Mark submenu and the sizes of the marker pictures.
 */
#include "mindmap/NodeContextMenu.h"

#include "mindmap/NodeActions.h"
#include "mindmap/NodeMarkers.h"
#include "platform/EmojiMenuStyle.h"
#include "platform/EmojiText.h"
#include "support/InkBounds.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

using namespace kestrion;

namespace {

// The menu as lines: a title with its shortcut, "---" for a separator, "Mark >" for the
// submenu.
QStringList describe(const QList<ContextMenuItem>& items)
{
    QStringList lines;
    for (const ContextMenuItem& item : items) {
        switch (item.kind) {
        case ContextMenuItem::Kind::Separator:
            lines.append(QStringLiteral("---"));
            break;
        // The submenu's own items are left out of the lines. Only
        // TheMarkSubmenuHoldsTheNineMarkersThenRemove looks inside it.
        case ContextMenuItem::Kind::Submenu:
            lines.append(item.title + QStringLiteral(" >"));
            break;
        case ContextMenuItem::Kind::Command:
            // PortableText keeps the shortcut text free of the platform's native key names, and
            // the expected strings below depend on that.
            lines.append(item.title + QStringLiteral(" [") + item.shortcut.toString(QKeySequence::PortableText)
                + QStringLiteral("]"));
            break;
        }
    }
    return lines;
}

// The smallest state that gives a full menu for one leaf: a selection, with the quote toggle
// offered. Every other flag keeps its default, so Fold, Unfold, Promote, Split and Join stay out
// of the menu.
NodeActionState plainLeaf()
{
    NodeActionState s;
    s.hasAnySelection = true;
    s.hasSelection = true;
    s.canToggleQuote = true;
    return s;
}

// Every menu in these tests starts with this clipboard section. Delete stands apart, after a
// separator of its own.
const QStringList head = {
    "Cut [Ctrl+X]",
    "Copy [Ctrl+C]",
    "Copy Branch [Ctrl+Shift+C]",
    "Paste [Ctrl+V]",
    "Duplicate [Ctrl+D]",
    "---",
    "Delete [Backspace]",
};

} // namespace

TEST(NodeContextMenuTest, APlainLeafUnderTheRoot)
{
    // With no fold flag set, the menu goes straight from the Mark submenu to the move section.
    // Promote is absent because canPromote is unset, while Demote is shown anyway.
    const QStringList expected = head
        + QStringList {
              "---",
              "Mark as Quote [Ctrl+']",
              "---",
              "Mark >",
              "---",
              "Move Up [Alt+Up]",
              "Move Down [Alt+Down]",
              "Demote [Alt+Right]",
              "---",
              "Edit [Space]",
              "New Line Below [Return]",
              "New Line Above [Shift+Return]",
              "New Line Under [Tab]",
          };
    EXPECT_EQ(describe(NodeContextMenu::items(plainLeaf())), expected);
}

TEST(NodeContextMenuTest, AQuoteLeafIsOfferedUnmarking)
{
    NodeActionState s = plainLeaf();
    // isQuote swaps only the toggle's title to Unmark. The shortcut stays Ctrl+'.
    s.isQuote = true;
    const QStringList lines = describe(NodeContextMenu::items(s));
    EXPECT_TRUE(lines.contains("Unmark as Quote [Ctrl+']"));
    EXPECT_FALSE(lines.contains("Mark as Quote [Ctrl+']"));
}

TEST(NodeContextMenuTest, ANodeWithChildrenHasOneSeparatorBetweenDeleteAndMarkAndAFoldSection)
{
    // This state is built from scratch rather than from plainLeaf, so canToggleQuote is false. The
    // quote line and its separator drop out, leaving Delete followed by one separator, not two,
    // before Mark.
    NodeActionState s;
    s.hasAnySelection = true;
    s.hasSelection = true;
    s.canFold = true;
    const QStringList expected = head
        + QStringList {
              "---",
              "Mark >",
              "---",
              "Fold [Ctrl+Left]",
              "---",
              "Move Up [Alt+Up]",
              "Move Down [Alt+Down]",
              "Demote [Alt+Right]",
              "---",
              "Edit [Space]",
              "New Line Below [Return]",
              "New Line Above [Shift+Return]",
              "New Line Under [Tab]",
          };
    EXPECT_EQ(describe(NodeContextMenu::items(s)), expected);

    // With both fold flags set, Fold and Unfold share one section, Fold first, with a separator on
    // each side.
    s.canUnfold = true;
    const QStringList both = describe(NodeContextMenu::items(s));
    const qsizetype fold = both.indexOf("Fold [Ctrl+Left]");
    // indexOf gives -1 when the line is missing. Requiring at least 1 also keeps fold - 1 inside
    // the list.
    ASSERT_GE(fold, 1);
    EXPECT_EQ(both[fold - 1], "---");
    EXPECT_EQ(both[fold + 1], "Unfold [Ctrl+Right]");
    EXPECT_EQ(both[fold + 2], "---");
}

TEST(NodeContextMenuTest, SeveralSiblingsOfferJoinButNotEditOrNewLineUnder)
{
    NodeActionState s = plainLeaf();
    // A multiple selection adds Join in a section of its own and drops Edit and New Line Under.
    // Promote appears because canPromote is set.
    s.hasMultiSelection = true;
    s.canPromote = true;
    const QStringList expected = head
        + QStringList {
              "---",
              "Mark as Quote [Ctrl+']",
              "---",
              "Mark >",
              "---",
              "Move Up [Alt+Up]",
              "Move Down [Alt+Down]",
              "Promote [Alt+Left]",
              "Demote [Alt+Right]",
              "---",
              "Join [Ctrl+J]",
              "---",
              "New Line Below [Return]",
              "New Line Above [Shift+Return]",
          };
    EXPECT_EQ(describe(NodeContextMenu::items(s)), expected);
}

TEST(NodeContextMenuTest, BothSplitsFollowOneSeparator)
{
    NodeActionState s = plainLeaf();
    // With both split flags set, the two Split lines form one section between the move section and
    // Edit.
    s.canSplit = true;
    s.canSplitSentences = true;
    const QStringList lines = describe(NodeContextMenu::items(s));
    const qsizetype split = lines.indexOf("Split [Ctrl+Return]");
    ASSERT_GE(split, 1);
    EXPECT_EQ(lines[split - 1], "---");
    EXPECT_EQ(lines[split - 2], "Demote [Alt+Right]");
    EXPECT_EQ(lines[split + 1], "Split Sentences [Ctrl+;]");
    EXPECT_EQ(lines[split + 2], "---");
    EXPECT_EQ(lines[split + 3], "Edit [Space]");
}

TEST(NodeContextMenuTest, TheMarkSubmenuHoldsTheNineMarkersThenRemove)
{
    const QList<ContextMenuItem> items = NodeContextMenu::items(plainLeaf());
    // The first Submenu item is taken as Mark, and its title is checked next, so a different
    // submenu placed earlier would fail here.
    const auto mark = std::find_if(items.begin(), items.end(),
        [](const ContextMenuItem& item) { return item.kind == ContextMenuItem::Kind::Submenu; });
    ASSERT_NE(mark, items.end());
    EXPECT_EQ(mark->title, "Mark");
    const QList<ContextMenuItem>& sub = mark->submenu;
    // The submenu holds nine marker commands, a separator and the remove command: 11 items.
    ASSERT_EQ(sub.size(), 11);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(sub[i].title, NodeMarkers::markerEmoji()[static_cast<size_t>(i)]);
        // The marker field carries the emoji that SetMarker passes on, and it equals the title.
        EXPECT_EQ(sub[i].marker, sub[i].title);
        EXPECT_EQ(sub[i].command, NodeCommand::SetMarker);
        // Marker i gets Ctrl+Shift and the digit i + 1, so the first is Ctrl+Shift+1 and the ninth
        // Ctrl+Shift+9. Removal takes Ctrl+Shift+0.
        EXPECT_EQ(sub[i].shortcut.toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Shift+%1").arg(i + 1));
    }
    EXPECT_EQ(sub[9].kind, ContextMenuItem::Kind::Separator);
    EXPECT_EQ(sub[10].title, NodeMarkers::removeMarkerSymbol());
    EXPECT_EQ(sub[10].command, NodeCommand::RemoveMarker);
    EXPECT_EQ(sub[10].shortcut.toString(QKeySequence::PortableText), "Ctrl+Shift+0");
}

TEST(NodeContextMenuTest, ItemsNameTheCommandsTheyRun)
{
    NodeActionState s = plainLeaf();
    // Every flag that adds a single-selection command is set. Join is left out because it needs
    // hasMultiSelection, and that flag would also drop Edit and New Line Under.
    s.canFold = s.canUnfold = s.canSplit = s.canSplitSentences = s.canPromote = true;
    // Keying by title means the QHash comparison checks both that each title is present and that
    // it runs the expected command. Separators and the submenu are skipped.
    QHash<QString, NodeCommand> byTitle;
    for (const ContextMenuItem& item : NodeContextMenu::items(s))
        if (item.kind == ContextMenuItem::Kind::Command)
            byTitle.insert(item.title, item.command);
    const QHash<QString, NodeCommand> expected = {
        { "Cut", NodeCommand::Cut },
        { "Copy", NodeCommand::Copy },
        { "Copy Branch", NodeCommand::CopyBranch },
        { "Paste", NodeCommand::Paste },
        { "Duplicate", NodeCommand::Duplicate },
        { "Delete", NodeCommand::Delete },
        { "Mark as Quote", NodeCommand::ToggleQuote },
        { "Fold", NodeCommand::Fold },
        { "Unfold", NodeCommand::Unfold },
        { "Move Up", NodeCommand::MoveUp },
        { "Move Down", NodeCommand::MoveDown },
        { "Promote", NodeCommand::Promote },
        { "Demote", NodeCommand::Demote },
        { "Split", NodeCommand::Split },
        { "Split Sentences", NodeCommand::SplitSentences },
        { "Edit", NodeCommand::Edit },
        { "New Line Below", NodeCommand::NewLineBelow },
        { "New Line Above", NodeCommand::NewLineAbove },
        { "New Line Under", NodeCommand::NewLineUnder },
    };
    EXPECT_EQ(byTitle, expected);
}

namespace {

// Actions that log which command ran.
NodeActions recordingActions(QStringList& log)
{
    // Only five closures are set; the rest stay empty, which lets a test check that an unset one
    // is skipped. Every closure captures log by reference, so log must outlive any menu made from
    // these actions.
    NodeActions actions;
    actions.cut = [&log] { log.append("cut"); };
    actions.delete_ = [&log] { log.append("delete"); };
    actions.edit = [&log] { log.append("edit"); };
    actions.setMarker = [&log](const QString& marker) { log.append("mark " + marker); };
    actions.removeMarker = [&log] { log.append("unmark"); };
    return actions;
}

// Searches depth first through submenus and returns the first action whose text equals title
// exactly, or nullptr.
QAction* findAction(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == title)
            return action;
        if (action->menu()) {
            if (QAction* inner = findAction(action->menu(), title))
                return inner;
        }
    }
    return nullptr;
}

} // namespace

TEST(NodeContextMenuTest, ChoosingFromAPoppedUpMenuActsAfterExecReturns)
{
    QStringList log;
    // This object is passed as the canvas. Its lifetime decides whether queued commands still run,
    // as CommandsOfADestroyedCanvasAreDropped shows.
    QObject canvas;
    std::unique_ptr<QMenu> menu(
        NodeContextMenu::create(NodeContextMenu::items(plainLeaf()), recordingActions(log), &canvas));
    // exec blocks in its own event loop, so the choice is scripted to run from inside that loop: a
    // zero timeout fires once exec has started. With the menu as the timer's context, the lambda
    // is dropped if the menu is gone.
    QTimer::singleShot(0, menu.get(), [&] {
        menu->setActiveAction(findAction(menu.get(), "Edit"));
        QTest::keyClick(menu.get(), Qt::Key_Return);
    });
    menu->exec(QPoint(10, 10));
    log.append("returned");
    QCoreApplication::processEvents();
    // If the closure ran inside exec, edit would be logged before returned. The order shows it was
    // deferred and ran during processEvents.
    EXPECT_EQ(log, (QStringList { "returned", "edit" }));
}

TEST(NodeContextMenuTest, TriggeredItemsRunTheirClosuresOnALaterTurn)
{
    QStringList log;
    QObject canvas;
    std::unique_ptr<QMenu> menu(
        NodeContextMenu::create(NodeContextMenu::items(plainLeaf()), recordingActions(log), &canvas));
    const QString blue = NodeMarkers::markerEmoji()[4];
    // triggering an action queues its closure rather than calling it at once.
    findAction(menu.get(), blue)->trigger();
    findAction(menu.get(), NodeMarkers::removeMarkerSymbol())->trigger();
    // An item whose closure the canvas left unset does nothing.
    findAction(menu.get(), "Paste")->trigger();
    // Nothing has run yet, because each trigger returns before its closure is called.
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    // Paste has no closure in recordingActions, so only two entries appear, in the order they were
    // triggered.
    EXPECT_EQ(log, (QStringList { "mark " + blue, "unmark" }));
}

TEST(NodeContextMenuTest, CommandsOfADestroyedCanvasAreDropped)
{
    QStringList log;
    auto canvas = std::make_unique<QObject>();
    std::unique_ptr<QMenu> menu(
        NodeContextMenu::create(NodeContextMenu::items(plainLeaf()), recordingActions(log), canvas.get()));
    findAction(menu.get(), "Delete")->trigger();
    // Delete is queued and the canvas is destroyed before the event loop runs. The queued call is
    // then dropped, so log stays empty.
    canvas.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
}

TEST(NodeContextMenuTest, TheMarkersShowInTheirMenusAsPicturesOfOneSize)
{
    // The mark items alone are wrapped in a submenu item built here, so the test controls the
    // whole menu tree.
    QList<ContextMenuItem> marks = NodeContextMenu::markItems();
    ContextMenuItem submenu;
    submenu.kind = ContextMenuItem::Kind::Submenu;
    submenu.title = QStringLiteral("Mark");
    submenu.submenu = marks;
    std::unique_ptr<QMenu> menu(NodeContextMenu::create({ submenu }, NodeActions {}, nullptr, nullptr));
    ASSERT_EQ(menu->actions().size(), 1);
    QMenu* markMenu = menu->actions().front()->menu();
    ASSERT_TRUE(markMenu);
    // Only the Mark submenu gets EmojiMenuStyle. The outer menu keeps its default style.
    EXPECT_TRUE(qobject_cast<EmojiMenuStyle*>(markMenu->style()));
    EXPECT_FALSE(qobject_cast<EmojiMenuStyle*>(menu->style()));

    // Every command in the mark list, the remove symbol included, counts as an emoji title, while
    // ordinary titles and an empty string do not.
    for (const ContextMenuItem& mark : marks) {
        if (mark.kind == ContextMenuItem::Kind::Command) {
            EXPECT_TRUE(EmojiMenuStyle::isEmojiTitle(mark.title)) << mark.title.toStdString();
        }
    }
    for (const QString& title : { QStringLiteral("Mark"), QStringLiteral("Cut"), QString() })
        EXPECT_FALSE(EmojiMenuStyle::isEmojiTitle(title)) << title.toStdString();

    // Without a colour emoji family the pictures cannot be compared, so the rest of the test is
    // skipped rather than failed.
    if (EmojiText::emojiFamily().isEmpty())
        GTEST_SKIP() << "no colour emoji font is installed";
    const auto& markers = NodeMarkers::markerEmoji();
    // Pictures are checked at device pixel ratios 1 and 2.
    for (qreal ratio : { 1.0, 2.0 }) {
        // The first marker is the yardstick. Every marker's picture must match its pixmap size
        // exactly, and its ink box must be within one pixel in width and in height.
        const QPixmap red = EmojiMenuStyle::picture(markers[0], markMenu->font(), ratio);
        const QRect redInk = kestrion::test::inkBounds(red.toImage());
        for (const QString& marker : markers) {
            const QPixmap picture = EmojiMenuStyle::picture(marker, markMenu->font(), ratio);
            EXPECT_EQ(picture.size(), red.size());
            const QRect ink = kestrion::test::inkBounds(picture.toImage());
            EXPECT_NEAR(ink.width(), redInk.width(), 1) << marker.toStdString() << " at " << ratio;
            EXPECT_NEAR(ink.height(), redInk.height(), 1) << marker.toStdString() << " at " << ratio;
        }
        // The wastebasket, a symbol shown as text by default, shows as its emoji: in colour, as
        // wide as the circles.
        const QPixmap wastebasket = EmojiMenuStyle::picture(NodeMarkers::removeMarkerSymbol(), markMenu->font(), ratio);
        EXPECT_EQ(wastebasket.size(), red.size()) << ratio;
        const QImage image = wastebasket.toImage();
        int ink = 0;
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 0)
                    continue;
                ++ink;
                // A pixel counts as coloured when its largest and smallest channels differ by more
                // than 24 out of 255; a grey pixel has a spread of 0.
                const int spread = std::max({ pixel.red(), pixel.green(), pixel.blue() })
                    - std::min({ pixel.red(), pixel.green(), pixel.blue() });
                coloured += spread > 24 ? 1 : 0;
            }
        }
        // More than a quarter of the visible pixels must be coloured. For example, 400 inked
        // pixels need over 100 coloured ones.
        EXPECT_GT(coloured, ink / 4) << ratio;
    }
}
