/*
 * These tests check that a FileTextSnapshot taken from a SermonDocument gives the same bytes as
 * the document's own snapshot-and-fileContents path. contents() gives the text without typing, and
 * wholeContents() gives it with the typed replacements written in. Fixed files of many shapes and
 * randomly built trees are compared this way. Further tests show that the bytes stay as taken
 * after the document is edited or freed, or while the tree is edited on another thread. A last
 * test shows that ofContents hands back the bytes it was given.
 */
#include "document/FileTextSnapshot.h"
#include "document/SermonDocument.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cctype>
#include <random>
#include <thread>

using namespace kestrion;

namespace {

// The bytes the document itself gives, the words being typed written in or not.
QByteArray ownContents(const SermonDocument& document, const MarkdownCodec::ReplacedTexts& typed = {})
{
    // With the default empty replacements this is the plain saved text, and the tests compare
    // contents() against it.
    return SermonDocument::fileContents(document.snapshot(typed));
}

// The name becomes part of the test's name, so every name must be distinct.
struct FileCase {
    const char* name;
    QByteArray file;
};

// Files of every shape the writer treats apart: details, a front matter it could not read,
// text beyond the first plane, empty and blank points, quotes, folds, points too deep for a
// heading, lines that would read back as something else.
const FileCase fileCases[] = {
    { "title only", "# Grace\n" },
    { "details",
        "---\ntitle: Grace\nseries: Advent\nscripture: John 1:14\ndate: 2026-12-20\n---\n\n# Grace\n\n"
        "## Full of grace\n\nAnd truth\n" },
    { "unreadable details", "---\nseries: Signs: Wine\nscripture: [John 2\n---\n\n# Signs\n\nWine\n" },
    { "unicode", "# 恩典 🙏\n\n## Ἐν ἀρχῇ ἦν ὁ λόγος\n\n- 𝄞 music\n- عربي\n- \u0915\u094d\u0937\n" },
    { "empty and blank points", "# Empty\n\n- \n- \u3000\n-  two spaces\n\n## \n\n- \n" },
    { "quotes", "# Psalm\n\n> The Lord is my shepherd\n> I shall not want\n\n> He makes me lie down\n\nAfter\n" },
    { "folds", "# Folded\n\n## Closed\n<!-- collapsed -->\n\n- open\n  - inner\n  <!-- collapsed -->\n    - hidden\n" },
    { "deep", "# D\n\n## 1\n\n### 2\n\n#### 3\n\n##### 4\n\n###### 5\n\n- 6\n  - 7\n    - 8\n" },
    { "look-alikes", "# L\n\n- # not a heading\n- > not a quote\n- \\> escaped\n- line one\n  line two\n" },
};

class FileTextSnapshotCases : public testing::TestWithParam<FileCase> { };

} // namespace

// With no typing, both texts match the document's bytes, and the snapshot reports itself whole.
TEST_P(FileTextSnapshotCases, WritesTheBytesTheDocumentWrites)
{
    const auto document = SermonDocument::readDocument(GetParam().file);
    ASSERT_TRUE(document);
    const std::shared_ptr<const FileTextSnapshot> text = FileTextSnapshot::take(*document);
    EXPECT_EQ(text->contents(), ownContents(*document));
    EXPECT_EQ(text->wholeContents(), ownContents(*document));
    EXPECT_FALSE(text->hasTyping());
    EXPECT_TRUE(text->isWhole());
}

// Typed words must reach wholeContents only, while contents stays the document's own text, and a
// snapshot carrying typing is not whole.
TEST_P(FileTextSnapshotCases, WritesTheWordsBeingTypedOnlyIntoTheWholeText)
{
    const auto document = SermonDocument::readDocument(GetParam().file);
    ASSERT_TRUE(document);
    const std::vector<SermonNodePtr> nodes = document->root()->allNodes();
    const SermonNode* last = nodes.back().get();
    // An earlier replacement of the same node gives way to the later one.
    const MarkdownCodec::ReplacedTexts typed { { last, QStringLiteral("first words") },
        { nodes.front().get(), QStringLiteral("A new title\u2028of two lines") },
        { last, last->text() + QStringLiteral(" and more words 🙏") } };
    const std::shared_ptr<const FileTextSnapshot> text = FileTextSnapshot::take(*document, typed);
    EXPECT_TRUE(text->hasTyping());
    EXPECT_EQ(text->contents(), ownContents(*document));
    EXPECT_EQ(text->wholeContents(), ownContents(*document, typed));
    EXPECT_FALSE(text->isWhole());
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileTextSnapshotCases, testing::ValuesIn(fileCases), [](const testing::TestParamInfo<FileCase>& info) {
        // gtest takes only letters, digits and underscores in a parameter name, so "look-alikes"
        // becomes "look_alikes" and "title only" becomes "title_only".
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(FileTextSnapshotTest, RandomTreesWriteAsTheDocumentWrites)
{
    // A fixed seed makes every run build the same trees, so a failing round, printed below, can be
    // found again.
    std::mt19937 random(20261213);
    // The words mix empty and blank text, Markdown markers, a newline, a line separator and the
    // fold comment, so the writer's escaping is tried.
    const QStringList words { QString(), QStringLiteral(" "), QStringLiteral("grace"), QStringLiteral("> quote"),
        QStringLiteral("- dash"), QStringLiteral("two\nlines"), QStringLiteral("two\u2028parts"),
        QStringLiteral("# hash"), QStringLiteral("trailing "), QStringLiteral("<!-- collapsed -->") };
    for (int round = 0; round < 40; ++round) {
        SermonNodePtr root = SermonNode::create(words[static_cast<qsizetype>(random() % words.size())]);
        std::vector<SermonNodePtr> nodes { root };
        // Each tree gets between 1 and 60 added points, each hung under any node made so far, so
        // the trees come in random depths and widths.
        const int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            const SermonNodePtr& parent = nodes[random() % nodes.size()];
            SermonNodePtr child = parent->addChild(words[static_cast<qsizetype>(random() % words.size())]);
            // About one point in five is folded and one in four is a quote.
            child->setCollapsed(random() % 5 == 0);
            child->setQuote(random() % 4 == 0);
            nodes.push_back(std::move(child));
        }
        SermonDocument document(root);
        // Folds a search opened for a while are written folded.
        QSet<QUuid> unfolded;
        for (const SermonNodePtr& node : nodes) {
            if (random() % 6 == 0)
                unfolded.insert(node->id());
        }
        document.setPassingUnfolds(&random, unfolded);
        // One random node gets typed words, and the " typed" suffix keeps them from ever being
        // empty.
        const MarkdownCodec::ReplacedTexts typed { { nodes[random() % nodes.size()].get(),
            words[static_cast<qsizetype>(random() % words.size())] + QStringLiteral(" typed") } };
        const std::shared_ptr<const FileTextSnapshot> text = FileTextSnapshot::take(document, typed);
        // ASSERT ends the test at the first differing round, and the round number goes into the
        // message.
        ASSERT_EQ(text->contents(), ownContents(document)) << round;
        ASSERT_EQ(text->wholeContents(), ownContents(document, typed)) << round;
    }
}

TEST(FileTextSnapshotTest, KeepsTheTextAsTakenWhileTheDocumentGoesOn)
{
    auto document = SermonDocument::readDocument("# Grace\n\n## Full of grace\n\nAnd truth\n");
    ASSERT_TRUE(document);
    const QByteArray before = ownContents(*document);
    const std::shared_ptr<const FileTextSnapshot> text = FileTextSnapshot::take(*document);
    // After the snapshot is taken, the text, the children, the title and the details all change,
    // and then the document itself is freed.
    document->recordUndo(std::nullopt);
    SermonNodePtr point = document->root()->children().front();
    point->setText(QStringLiteral("Changed"));
    point->addChild(QStringLiteral("Added"));
    document->setTitle(QStringLiteral("Other"));
    SermonMetadata details;
    details.series = QStringLiteral("Advent");
    document->setMetadata(details);
    document.reset();
    // The snapshot must still give the bytes from before any of these changes.
    EXPECT_EQ(text->contents(), before);
}

TEST(FileTextSnapshotTest, BytesMadeOnAnotherThreadWhileTheTreeIsEdited)
{
    SermonNodePtr root = SermonNode::create(QStringLiteral("Title"));
    // 2000 points, each with a leaf, give the writer thread enough work to overlap the edits
    // below.
    for (int i = 0; i < 2000; ++i)
        root->addChild(QStringLiteral("Point %1").arg(i))->addChild(QStringLiteral("Leaf %1").arg(i));
    SermonDocument document(root);
    const QByteArray before = ownContents(document);
    const std::shared_ptr<const FileTextSnapshot> text = FileTextSnapshot::take(document);
    QByteArray made;
    // The lambda copies the shared pointer, so the snapshot lives on the thread. made is read only
    // after join.
    std::thread writer([&made, text] { made = text->contents(); });
    // Every point is edited on this thread while the bytes may still be in the making.
    for (const SermonNodePtr& point : root->children())
        point->setText(point->text() + QStringLiteral(" edited"));
    writer.join();
    EXPECT_EQ(made, before);
    // Made once: asked again, the same bytes.
    EXPECT_EQ(text->contents(), before);
}

TEST(FileTextSnapshotTest, BytesGivenAreTheContents)
{
    const QByteArray bytes = "# As read\n\nword\n";
    // A snapshot made from raw bytes has no document behind it. Both texts are those bytes, and it
    // counts as whole.
    const std::shared_ptr<const FileTextSnapshot> text = FileTextSnapshot::ofContents(bytes);
    EXPECT_EQ(text->contents(), bytes);
    EXPECT_EQ(text->wholeContents(), bytes);
    EXPECT_TRUE(text->isWhole());
}
