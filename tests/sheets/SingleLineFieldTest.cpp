/*
 * Tests SingleLineField, a one-line text editor: line breaks in inserted or pasted text become
 * spaces, text already in the field is left as it is, Return goes to a submit callback only once
 * one is set, and text is capped at SermonNode::longestText characters.
 */
#include "sheets/SingleLineField.h"

#include "document/SermonNode.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrion;

TEST(SingleLineFieldTest, LineBreaksTypedOrPastedBecomeSpaces)
{
    struct Case {
        const char* name;
        QString input;
        QString text;
    };
    // Each kind of break becomes one space, and CR LF counts as a single break: "Grace\r\nand
    // peace\r\n" gives "Grace and peace " with one trailing space, not two. Tab is not a break.
    const Case cases[] = {
        { "line feed", QStringLiteral("Grace\nand peace"), QStringLiteral("Grace and peace") },
        { "CR LF is one break", QStringLiteral("Grace\r\nand peace\r\n"), QStringLiteral("Grace and peace ") },
        { "lone CR", QStringLiteral("a\rb"), QStringLiteral("a b") },
        { "separators and NEL", QStringLiteral("a\u2028b\u2029c\u0085d"), QStringLiteral("a b c d") },
        { "vertical tab and form feed", QStringLiteral("a\vb\fc"), QStringLiteral("a b c") },
        { "tab stays", QStringLiteral("a\tb"), QStringLiteral("a\tb") },
    };
    for (const Case& c : cases) {
        SingleLineField field;
        QSignalSpy edited(&field, &SingleLineField::lineEdited);
        field.insert(c.input);
        EXPECT_EQ(field.text(), c.text) << c.name;
        // The cursor ends after the inserted text, e.g. at 15 for "Grace and peace".
        EXPECT_EQ(field.cursorPosition(), c.text.size()) << c.name;
        // One insert emits exactly one lineEdited, carrying the flattened text.
        ASSERT_EQ(edited.count(), 1) << c.name;
        EXPECT_EQ(edited.at(0).at(0).toString(), c.text) << c.name;
    }
}

TEST(SingleLineFieldTest, OnlyWhatAnEditInsertsIsFlattened)
{
    // A title's own line separator, given to the field, stays when the user types elsewhere.
    SingleLineField field;
    field.setText(QStringLiteral("Grace\u2028Peace"));
    // Position 5 is between "Grace" and the U+2028 separator.
    field.setCursorPosition(5);
    QGuiApplication::clipboard()->setText(QStringLiteral(" and\n"));
    field.paste();
    // The pasted " and\n" becomes " and " (5 characters), so the cursor moves from 5 to 10. The
    // separator that was already there stays.
    EXPECT_EQ(field.text(), QStringLiteral("Grace and \u2028Peace"));
    EXPECT_EQ(field.cursorPosition(), 10);
    QTest::keyClick(&field, Qt::Key_End);
    QTest::keyClicks(&field, QStringLiteral("!"));
    EXPECT_EQ(field.text(), QStringLiteral("Grace and \u2028Peace!"));
}

TEST(SingleLineFieldTest, ReturnGoesToTheOwnerOnlyWhenItAsks)
{
    QWidget parent;
    auto* field = new SingleLineField(&parent);
    QKeyEvent unclaimed(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &unclaimed);
    // Unaccepted, so with no submit callback the press goes on to the parent.
    EXPECT_FALSE(unclaimed.isAccepted());

    int submitted = 0;
    field->setOnSubmit([&] { ++submitted; });
    // Accepting the override stops a shortcut from taking keypad Enter before the field sees the
    // press.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(field, &override);
    EXPECT_TRUE(override.isAccepted());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(field, &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(submitted, 1);
}

// Any text a file may hold is shown whole; nothing longer than the views can lay out comes in.
TEST(SingleLineFieldTest, HoldsTheLongestTextAFileMayHoldAndNoMore)
{
    SingleLineField field;
    const QString longest(SermonNode::longestText, u'x');
    field.setText(longest);
    EXPECT_EQ(field.text(), longest);
    field.setCursorPosition(0);
    field.insert(QStringLiteral("more"));
    // The whole insert is refused rather than cut to fit, so the full field is unchanged.
    EXPECT_EQ(field.text(), longest);
}
