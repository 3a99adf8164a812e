/*
 * Checks SermonDocument's undo history, its setters and its reading and writing of files, using
 * only the document's public interface. Each test builds a small outline with the Sermon fixture,
 * then drives recordUndo, undo, redo and the setters. Trees are compared with dump, which includes
 * ids, or through the file text that snapshot returns. The history tests call recordUndo before
 * the edit it guards, because a step holds the state as it was when recorded. The file tests pass
 * raw bytes to readDocument and decodeFileText, check the ReadError reported, then write with
 * fileContents and read the result back.
 */
#include "document/SermonDocument.h"
#include "document/UndoRegistrar.h"

#include "support/TreeDump.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <map>
#include <random>

using namespace kestrion;

namespace {

// Every node's id, text, depth and flags in preorder: equal dumps mean equal trees, ids
// included.
QString dump(const SermonNodePtr& root)
{
    // Uses the order allNodes gives, so two trees holding the same nodes in a different order give
    // different strings. The flags follow the depth: a collapsed node at depth 2 with text X gives
    // "<id> X:2c|".
    QString out;
    for (const auto& n : root->allNodes())
        out += QStringLiteral("%1 %2:%3%4%5|")
                   .arg(n->id().toString(QUuid::WithoutBraces), n->text())
                   .arg(n->depth())
                   .arg(n->isCollapsed() ? "c" : "")
                   .arg(n->isQuote() ? "q" : "");
    return out;
}

// Title has two children, First point (which holds Grace and peace) and Second point. Members are
// initialised in declaration order, so every node exists before the document is built around root.
struct Sermon {
    SermonNodePtr root = SermonNode::create(QStringLiteral("Title"));
    SermonNodePtr a = root->addChild(QStringLiteral("First point"));
    SermonNodePtr a1 = a->addChild(QStringLiteral("Grace and peace"));
    SermonNodePtr b = root->addChild(QStringLiteral("Second point"));
    SermonDocument document { root };
};

// Counts registerUndo calls and keeps the document passed in, so a test can check that recordUndo
// reaches the registrar once per call and with the recording document; withdrawUndo always reports
// success and does nothing else.
class CountingRegistrar : public UndoRegistrar {
public:
    void registerUndo(SermonDocument& document) override
    {
        ++registrations;
        lastDocument = &document;
    }
    bool withdrawUndo(SermonDocument&) override { return true; }
    int registrations = 0;
    SermonDocument* lastDocument = nullptr;
};

} // namespace

// A document built from a root and metadata keeps both as given and starts with empty stacks,
// generation 0, and no restored or selected node.
TEST(SermonDocumentTest, NewDocumentStartsWithoutHistory)
{
    SermonMetadata details;
    details.series = QStringLiteral("Advent");
    Sermon s;
    SermonDocument document(s.root, details);
    EXPECT_EQ(document.root(), s.root);
    EXPECT_EQ(document.metadata(), details);
    EXPECT_TRUE(document.undoStack().empty());
    EXPECT_TRUE(document.redoStack().empty());
    EXPECT_EQ(document.undoRedoGeneration(), 0);
    EXPECT_FALSE(document.lastRestoredNodeID());
    EXPECT_FALSE(document.currentSelectedNodeID());

    // The default constructor supplies a root of its own, childless and titled New Sermon.
    SermonDocument untitled;
    ASSERT_TRUE(untitled.root());
    EXPECT_EQ(untitled.root()->text(), QStringLiteral("New Sermon"));
    EXPECT_FALSE(untitled.root()->hasChildren());
}

// Each setter reports false and emits nothing when handed the value already in place; only a real
// change returns true and signals once.
TEST(SermonDocumentTest, SettersStoreUnchangedValuesSilently)
{
    Sermon s;
    QSignalSpy metadataSpy(&s.document, &SermonDocument::metadataChanged);
    QSignalSpy rootSpy(&s.document, &SermonDocument::rootChanged);
    QSignalSpy selectionSpy(&s.document, &SermonDocument::currentSelectedNodeIDChanged);
    QSignalSpy titleSpy(&s.document, &SermonDocument::titleChanged);

    EXPECT_FALSE(s.document.setTitle(QStringLiteral("Title")));
    EXPECT_FALSE(s.document.setMetadata(SermonMetadata {}));
    EXPECT_FALSE(s.document.setRoot(s.root));
    // A null root is turned away like an unchanged one: no signal is sent and the old root stays.
    EXPECT_FALSE(s.document.setRoot(nullptr));
    EXPECT_FALSE(s.document.setCurrentSelectedNodeID(std::nullopt));
    EXPECT_EQ(metadataSpy.count() + rootSpy.count() + selectionSpy.count() + titleSpy.count(), 0);
    EXPECT_EQ(s.document.root(), s.root);

    // The title is the root's own text, announced.
    EXPECT_TRUE(s.document.setTitle(QStringLiteral("Homecoming")));
    EXPECT_EQ(s.root->text(), QStringLiteral("Homecoming"));
    EXPECT_EQ(titleSpy.count(), 1);

    SermonMetadata details;
    details.duration = 25;
    EXPECT_TRUE(s.document.setMetadata(details));
    EXPECT_TRUE(s.document.setCurrentSelectedNodeID(s.a->id()));
    // Selecting the same id a second time is no change, so selectionSpy ends at 1 rather than 2.
    EXPECT_FALSE(s.document.setCurrentSelectedNodeID(s.a->id()));
    EXPECT_TRUE(s.document.setRoot(SermonNode::create(QStringLiteral("Other"))));
    EXPECT_EQ(metadataSpy.count(), 1);
    EXPECT_EQ(rootSpy.count(), 1);
    EXPECT_EQ(selectionSpy.count(), 1);
}

// A recorded step holds a separate tree with the same ids and texts, along with the selection
// passed in.
TEST(SermonDocumentTest, RecordingTakesADeepCopyKeepingIds)
{
    Sermon s;
    CountingRegistrar registrar;
    s.document.recordUndo(s.a1->id(), &registrar);
    ASSERT_EQ(s.document.undoStack().size(), 1u);
    const SermonDocument::UndoSnapshot& snapshot = s.document.undoStack().front();
    EXPECT_EQ(dump(snapshot.root), dump(s.root));
    // The pointers differ while the dumps match, so the step is a copy carrying the original ids,
    // not the live tree.
    EXPECT_NE(snapshot.root, s.root);
    // The copy reaches down to the grandchild, not just the root.
    EXPECT_NE(snapshot.root->findNode(s.a1->id()), s.a1);
    EXPECT_EQ(snapshot.selectedNodeID, s.a1->id());
    EXPECT_EQ(registrar.registrations, 1);
    EXPECT_EQ(registrar.lastDocument, &s.document);

    // Editing the live node after recording leaves the step's copy as it was.
    s.a1->setText(QStringLiteral("Changed"));
    EXPECT_EQ(snapshot.root->findNode(s.a1->id())->text(), QStringLiteral("Grace and peace"));

    // Without a registrar the step is kept all the same.
    s.document.recordUndo(std::nullopt);
    EXPECT_EQ(s.document.undoStack().size(), 2u);
    // A std::nullopt selection is stored as an empty selectedNodeID.
    EXPECT_FALSE(s.document.undoStack().back().selectedNodeID);
    EXPECT_EQ(registrar.registrations, 1);
}

// Each record captures the text left by the iteration before, so the records hold Grace and peace,
// then v1 to v50. The 51st record drops the oldest, leaving v1 to v50 on the stack while the live
// tree holds v51.
TEST(SermonDocumentTest, KeepsFiftyStepsAndDropsTheOldest)
{
    Sermon s;
    for (int i = 0; i < 51; ++i) {
        s.document.recordUndo(std::nullopt);
        s.a1->setText(QStringLiteral("v%1").arg(i + 1));
    }
    ASSERT_EQ(s.document.undoStack().size(), 50u);
    EXPECT_EQ(s.document.undoStack().front().root->findNode(s.a1->id())->text(), QStringLiteral("v1"));
    EXPECT_EQ(s.document.undoStack().back().root->findNode(s.a1->id())->text(), QStringLiteral("v50"));

    // Sixty undos against fifty steps: the last ten find the stack empty and do nothing, so the
    // generation stops at 50.
    for (int i = 0; i < 60; ++i)
        s.document.undo();
    // The first recorded state can no longer be reached.
    EXPECT_EQ(s.document.root()->findNode(s.a1->id())->text(), QStringLiteral("v1"));
    EXPECT_EQ(s.document.undoRedoGeneration(), 50);
    EXPECT_TRUE(s.document.undoStack().empty());
    EXPECT_EQ(s.document.redoStack().size(), 50u);

    // Each redo pushes the state it replaces back onto the undo stack, so after fifty redos that
    // stack is full again and the live text is back at v51.
    for (int i = 0; i < 60; ++i)
        s.document.redo();
    EXPECT_EQ(s.document.root()->findNode(s.a1->id())->text(), QStringLiteral("v51"));
    EXPECT_EQ(s.document.undoStack().size(), 50u);
    EXPECT_TRUE(s.document.redoStack().empty());
}

TEST(SermonDocumentTest, UndoAndRedoRestoreTextDetailsSelectionAndGeneration)
{
    Sermon s;
    SermonMetadata before;
    before.duration = 20;
    s.document.setMetadata(before);
    s.document.setCurrentSelectedNodeID(s.a1->id());

    s.document.recordUndo(s.a1->id());
    s.a1->setText(QStringLiteral("Changed"));
    SermonMetadata after = before;
    after.duration = 35;
    after.scripture = QStringLiteral("Romans 5:1");
    s.document.setMetadata(after);
    // The selection moves after recording. Undo snapshots the live state, this selection included,
    // as the redo step.
    s.document.setCurrentSelectedNodeID(s.b->id());

    s.document.undo();
    SermonNodePtr restored = s.document.root()->findNode(s.a1->id());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->text(), QStringLiteral("Grace and peace"));
    // Undo installs a different root object instead of patching the old one.
    EXPECT_NE(s.document.root(), s.root);
    EXPECT_EQ(s.document.metadata(), before);
    // lastRestoredNodeID comes from the selection stored with the undone step, here a1.
    EXPECT_EQ(s.document.lastRestoredNodeID(), s.a1->id());
    // Each undo and each redo adds one to the generation: 1 after this undo, 2 after the redo
    // below.
    EXPECT_EQ(s.document.undoRedoGeneration(), 1);
    EXPECT_TRUE(s.document.undoStack().empty());
    ASSERT_EQ(s.document.redoStack().size(), 1u);

    s.document.redo();
    EXPECT_EQ(s.document.root()->findNode(s.a1->id())->text(), QStringLiteral("Changed"));
    EXPECT_EQ(s.document.metadata(), after);
    // Redo's snapshot was taken at undo time, with the selection the document knew then.
    EXPECT_EQ(s.document.lastRestoredNodeID(), s.b->id());
    EXPECT_EQ(s.document.undoRedoGeneration(), 2);
    EXPECT_EQ(s.document.undoStack().size(), 1u);
    EXPECT_TRUE(s.document.redoStack().empty());
    // Ids survive both restores.
    EXPECT_TRUE(s.document.root()->findNode(s.b->id()));
    EXPECT_EQ(s.document.root()->id(), s.root->id());
}

// Two steps are recorded and both undone, leaving two redo steps that the next record must drop.
TEST(SermonDocumentTest, ANewRecordDiscardsTheRedoHistory)
{
    Sermon s;
    CountingRegistrar registrar;
    s.document.recordUndo(std::nullopt, &registrar);
    s.document.recordUndo(std::nullopt, &registrar);
    s.document.undo();
    s.document.undo();
    ASSERT_EQ(s.document.redoStack().size(), 2u);
    QSignalSpy redoSpy(&s.document, &SermonDocument::redoStackChanged);
    // Clearing two redo steps emits redoStackChanged once, not once per step.
    s.document.recordUndo(std::nullopt);
    EXPECT_TRUE(s.document.redoStack().empty());
    EXPECT_EQ(redoSpy.count(), 1);
    EXPECT_EQ(s.document.undoStack().size(), 1u);
    const QString present = dump(s.document.root());
    // Redo on the emptied redo stack leaves the tree as it is, and the generation stays at 2 from
    // the two undos.
    s.document.redo();
    EXPECT_EQ(dump(s.document.root()), present);
    EXPECT_EQ(s.document.undoRedoGeneration(), 2);
}

// Undo and redo on empty stacks touch neither the tree, the metadata, the generation nor the
// stacks, and emit none of the four watched signals.
TEST(SermonDocumentTest, UndoAndRedoOnEmptyStacksChangeNothing)
{
    Sermon s;
    s.document.setCurrentSelectedNodeID(s.a->id());
    QSignalSpy rootSpy(&s.document, &SermonDocument::rootChanged);
    QSignalSpy generationSpy(&s.document, &SermonDocument::undoRedoGenerationChanged);
    QSignalSpy undoSpy(&s.document, &SermonDocument::undoStackChanged);
    QSignalSpy redoSpy(&s.document, &SermonDocument::redoStackChanged);
    const QString before = dump(s.root);

    s.document.undo();
    s.document.redo();
    EXPECT_EQ(s.document.root(), s.root);
    EXPECT_EQ(dump(s.document.root()), before);
    EXPECT_EQ(s.document.metadata(), SermonMetadata {});
    EXPECT_EQ(s.document.undoRedoGeneration(), 0);
    EXPECT_FALSE(s.document.lastRestoredNodeID());
    EXPECT_TRUE(s.document.undoStack().empty());
    EXPECT_TRUE(s.document.redoStack().empty());
    EXPECT_EQ(rootSpy.count() + generationSpy.count() + undoSpy.count() + redoSpy.count(), 0);
}

// The order of signals lets a listener to undoRedoGenerationChanged read a finished state.
TEST(SermonDocumentTest, TheGenerationIsSignalledAfterTheRestoredStateIsInPlace)
{
    Sermon s;
    s.document.recordUndo(s.a->id());
    // Once a is removed, the restored node exists only in the restored tree. The lookup inside the
    // generation handler therefore shows that the new root is installed before the generation is
    // announced.
    s.root->removeNode(s.a->id());

    QStringList events;
    QObject::connect(&s.document, &SermonDocument::rootChanged, [&] { events << "root"; });
    QObject::connect(&s.document, &SermonDocument::metadataChanged, [&] { events << "metadata"; });
    QObject::connect(&s.document, &SermonDocument::lastRestoredNodeIDChanged, [&] { events << "restored"; });
    QObject::connect(&s.document, &SermonDocument::undoRedoGenerationChanged, [&](qint64 generation) {
        events << QStringLiteral("generation %1").arg(generation);
        // A canvas syncing its selection here finds the restored node.
        EXPECT_TRUE(s.document.lastRestoredNodeID());
        EXPECT_TRUE(s.document.root()->findNode(*s.document.lastRestoredNodeID()));
    });
    s.document.undo();
    // No metadataChanged is expected, since the metadata is the same before and after the undo.
    EXPECT_EQ(events, (QStringList { "root", "restored", "generation 1" }));
}

// Each seed gives a fixed, repeatable sequence of 50 edits.
TEST(SermonDocumentTest, UndoingRandomEditsGivesBackEveryRecordedStateAndRedoingTheLast)
{
    // Random edits, each recorded first. Undoing walks back through exactly the recorded
    // states, ids included, to the first file text; redoing walks forward to the last.
    for (const unsigned seed : { 1u, 2u, 42u, 20240310u }) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        Sermon s;
        // Combines dump, which carries ids, depths and flags, with the file text from snapshot,
        // which carries the metadata; a match needs both to agree.
        auto state = [&] { return dump(s.document.root()) + s.document.snapshot(); };
        std::vector<QString> states { state() };

        for (int step = 0; step < 50; ++step) {
            const auto nodes = s.document.root()->allNodes();
            // The draw can pick the root as well as any descendant.
            SermonNodePtr node = nodes[pick(static_cast<int>(nodes.size()))];
            s.document.setCurrentSelectedNodeID(node->id());
            // The selection is set and the step recorded before the edit. The step therefore
            // matches the state pushed into states just before it.
            s.document.recordUndo(node->id());
            switch (pick(7)) {
            case 0:
                // Appends a U+2028 line separator and the step number, so texts with internal
                // breaks also go through the copies.
                node->setText(node->text() + QString::fromUtf16(u"\u2028w") + QString::number(step));
                break;
            case 1:
                node->addChild(QStringLiteral("child %1").arg(step));
                break;
            case 2:
                s.document.root()->insertSibling(node->id(), QStringLiteral("sibling %1").arg(step));
                break;
            case 3:
                s.document.root()->removeNode(node->id());
                break;
            case 4:
                // The target comes from the same list, so it may be the moved node itself.
                // Whatever moveNode does is captured by the next state, and undo must bring back
                // the one before.
                s.document.root()->moveNode(node->id(), nodes[pick(static_cast<int>(nodes.size()))]->id(), pick(3));
                break;
            case 5:
                node->setCollapsed(!node->isCollapsed());
                // A leaf's quote flag is toggled; a node with children is always set to not being
                // a quote.
                node->setQuote(!node->hasChildren() && !node->isQuote());
                break;
            // pick(7) gives 0 to 6, so only 6 reaches here; it changes metadata alone, which only
            // the snapshot half of state can see.
            default: {
                SermonMetadata details = s.document.metadata();
                details.series = QStringLiteral("series %1").arg(step);
                details.duration = step;
                s.document.setMetadata(details);
            }
            }
            states.push_back(state());
        }

        // rbegin() + 1 skips the live state, so each undo must land on the next older entry,
        // ending at the starting state.
        for (auto it = states.rbegin() + 1; it != states.rend(); ++it) {
            s.document.undo();
            ASSERT_EQ(state(), *it) << "seed " << seed;
        }
        for (auto it = states.begin() + 1; it != states.end(); ++it) {
            s.document.redo();
            ASSERT_EQ(state(), *it) << "seed " << seed;
        }
        // Fifty undos plus fifty redos, each counting once.
        EXPECT_EQ(s.document.undoRedoGeneration(), 2 * 50);
    }
}

TEST(SermonDocumentTest, EditingARestoredTreeLeavesEveryStepAsRecorded)
{
    // Steps share the nodes an edit left alone; the tree handed back by undo must not.
    Sermon s;
    s.document.recordUndo(std::nullopt);
    s.a1->setText(QStringLiteral("v1"));
    s.document.undo();
    const QString recorded = dump(s.document.root());

    s.document.recordUndo(std::nullopt);
    // The edits go through nodes found by id in the restored root, because s.a1 and s.b belong to
    // the tree that undo replaced.
    s.document.root()->findNode(s.a1->id())->setText(QStringLiteral("v2"));
    s.document.root()->findNode(s.b->id())->addChild(QStringLiteral("new"));
    s.document.undo();
    // Equality here shows the edits to the restored tree did not reach back into the step recorded
    // earlier.
    EXPECT_EQ(dump(s.document.root()), recorded);
    s.document.redo();
    EXPECT_EQ(s.document.root()->findNode(s.a1->id())->text(), QStringLiteral("v2"));
    EXPECT_EQ(s.document.root()->findNode(s.b->id())->children().size(), 1u);
}

// Each byte sequence must be refused by readDocument with CorruptFile and by decodeFileText with
// an empty result.
TEST(SermonDocumentTest, EmptyOrNonUtf8ContentsAreACorruptFile)
{
    const QByteArray corrupt[] = {
        QByteArray(),
        QByteArray("\xEF\xBB\xBF"), // a byte-order mark and nothing else
        QByteArray("# Title\n\x80"), // a lone continuation byte
        QByteArray("# Caf\xC3"), // cut off in the middle of a character
        QByteArray("\xC0\xAF"), // overlong
        QByteArray("\xED\xA0\x80"), // a surrogate
        QByteArray("\xF4\x90\x80\x80"), // beyond U+10FFFF
        QByteArray("# Title\n- \xFF\xFE point\n"), QByteArray("\xFF\xFE#\0 \0T\0", 8), // UTF-16
    };
    for (const QByteArray& bytes : corrupt) {
        // Starts at None, so seeing CorruptFile afterwards shows readDocument wrote the error.
        SermonDocument::ReadError error = SermonDocument::ReadError::None;
        EXPECT_EQ(SermonDocument::readDocument(bytes, &error), nullptr) << bytes.toHex().toStdString();
        EXPECT_EQ(error, SermonDocument::ReadError::CorruptFile) << bytes.toHex().toStdString();
        EXPECT_FALSE(SermonDocument::decodeFileText(bytes));
    }
    // The error argument may be left out; a refused file still gives nullptr.
    EXPECT_EQ(SermonDocument::readDocument(QByteArray()), nullptr);
}

// Every text a view lays out, at the longest it may be and one longer.
TEST(SermonDocumentTest, AFileWithATextLongerThanTheViewsCanLayOutIsRefused)
{
    // Each template puts the text in a different place: the title, a point, a heading, a quote, or
    // a front-matter field.
    const QString longest(SermonNode::longestText, u'x');
    const std::pair<const char*, QString> files[] = {
        { "title", QStringLiteral("# %1\n") },
        { "point", QStringLiteral("# Title\n\n- %1\n") },
        { "heading", QStringLiteral("# Title\n\n## %1\n") },
        { "quote", QStringLiteral("# Title\n\n> %1\n") },
        { "scripture", QStringLiteral("---\nscripture: %1\n---\n# Title\n") },
        { "series", QStringLiteral("---\nseries: %1\n---\n# Title\n") },
        { "place", QStringLiteral("---\noccasions:\n  - place: %1\n    date: 2024-05-05\n---\n# Title\n") },
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        // Starts at CorruptFile, so None must be written on success for the check below to pass.
        SermonDocument::ReadError error = SermonDocument::ReadError::CorruptFile;
        EXPECT_NE(SermonDocument::readDocument(file.arg(longest).toUtf8(), &error), nullptr);
        EXPECT_EQ(error, SermonDocument::ReadError::None);
        // One character past longestText gives nullptr and TextTooLong in every place.
        EXPECT_EQ(SermonDocument::readDocument(file.arg(longest + u'x').toUtf8(), &error), nullptr);
        EXPECT_EQ(error, SermonDocument::ReadError::TextTooLong);
    }
    // What the window says of details it could not read quotes them.
    SermonDocument::ReadError error = SermonDocument::ReadError::None;
    // Unlike the text fields above, a duration exactly longestText characters long is already
    // refused as too long.
    EXPECT_EQ(
        SermonDocument::readDocument(QStringLiteral("---\nduration: %1\n---\n# Title\n").arg(longest).toUtf8(), &error),
        nullptr);
    EXPECT_EQ(error, SermonDocument::ReadError::TextTooLong);
}

TEST(SermonDocumentTest, AFileOfMoreLinesThanTheViewsCanHoldIsRefused)
{
    // The title line, then "- Point", then mostLines - 1 line feeds give mostLines line feeds in
    // all, each ending a line: exactly mostLines lines.
    const QByteArray most = "# Title\n- Point" + QByteArray(SermonDocument::mostLines - 1, '\n');
    // Starts at CorruptFile so that success must reset it to None.
    SermonDocument::ReadError error = SermonDocument::ReadError::CorruptFile;
    EXPECT_NE(SermonDocument::readDocument(most, &error), nullptr);
    EXPECT_EQ(error, SermonDocument::ReadError::None);
    // One more line, whether it ends in a line feed or not.
    for (const QByteArray& file : { most + '\n', most + 'x' }) {
        EXPECT_EQ(SermonDocument::readDocument(file, &error), nullptr);
        EXPECT_EQ(error, SermonDocument::ReadError::TooManyLines);
    }
}

// decodeFileText strips only a byte-order mark at the very start and passes every other character
// through.
TEST(SermonDocumentTest, DecodingSkipsAByteOrderMarkOnly)
{
    EXPECT_EQ(SermonDocument::decodeFileText("\xEF\xBB\xBF# Title\n"), QStringLiteral("# Title\n"));
    // A single space is kept as it is, not trimmed away.
    EXPECT_EQ(SermonDocument::decodeFileText(" "), QStringLiteral(" "));
    // A mark further on is text.
    EXPECT_EQ(SermonDocument::decodeFileText("a\xEF\xBB\xBF"), QString::fromUtf16(u"a\uFEFF"));
    // A four-byte UTF-8 character decodes to the same text that QString::fromUtf8 gives.
    EXPECT_EQ(SermonDocument::decodeFileText("\xF0\x9F\x94\xB4 x"), QString::fromUtf8("\xF0\x9F\x94\xB4 x"));
}

TEST(SermonDocumentTest, WritesTheFileTextAsUtf8WithoutAByteOrderMark)
{
    const QString text = QString::fromUtf8("# Gnade\n\n- \xF0\x9F\x94\xB4 Stra\xC3\x9F"
                                           "e\n");
    // The bytes are the UTF-8 form of the text, with no mark in front.
    const QByteArray bytes = SermonDocument::fileContents(text);
    EXPECT_EQ(bytes,
        QByteArray("# Gnade\n\n- \xF0\x9F\x94\xB4 Stra\xC3\x9F"
                   "e\n"));
    // Decoding the written bytes gives back the same text.
    EXPECT_EQ(SermonDocument::decodeFileText(bytes), text);
    // An empty text writes no bytes at all.
    EXPECT_TRUE(SermonDocument::fileContents(QString()).isEmpty());
    // Text that is not valid UTF-16 still gives bytes that open again.
    const QString broken = QStringLiteral("# T\n- a") + QChar(0xD800) + QStringLiteral("b\n");
    // An unpaired surrogate still yields bytes that decodeFileText accepts.
    EXPECT_TRUE(SermonDocument::decodeFileText(SermonDocument::fileContents(broken)));
}

// A leading byte-order mark is skipped before the front matter is parsed.
TEST(SermonDocumentTest, ReadsTheTextAfterAByteOrderMark)
{
    SermonDocument::ReadError error = SermonDocument::ReadError::CorruptFile;
    const auto document
        = SermonDocument::readDocument("\xEF\xBB\xBF---\nseries: Advent\n---\n\n# Hope\n\nWaiting\n", &error);
    ASSERT_TRUE(document);
    EXPECT_EQ(error, SermonDocument::ReadError::None);
    EXPECT_EQ(document->metadata().series, QStringLiteral("Advent"));
    // The # heading becomes the root at depth 0, and the plain paragraph Waiting becomes its child
    // at depth 1.
    EXPECT_EQ(test::treeShape(document->root()), QStringLiteral("Hope:0|Waiting:1|"));
    // A document read from bytes starts with no history, generation 0 and no selection.
    EXPECT_TRUE(document->undoStack().empty());
    EXPECT_EQ(document->undoRedoGeneration(), 0);
    EXPECT_FALSE(document->currentSelectedNodeID());

    // A single space is a sermon without a title.
    const auto blank = SermonDocument::readDocument(" ");
    ASSERT_TRUE(blank);
    // An empty title reads as Untitled, not the default constructor's New Sermon.
    EXPECT_EQ(blank->root()->text(), QStringLiteral("Untitled"));
}

TEST(SermonDocumentTest, UnreadableDetailsAreKeptUntilTheDetailsAreEdited)
{
    const QByteArray block = "---\nseries: Gospel of John: Signs\nscripture: John 2\n---";
    const auto document = SermonDocument::readDocument(block + "\n# Signs\n\nWine\n");
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->unreadableFrontMatter());
    EXPECT_EQ(document->unreadableFrontMatter()->line, 2);
    QSignalSpy changes(document.get(), &SermonDocument::unreadableFrontMatterChanged);

    // Editing the outline, undoing and redoing it keep the block.
    document->recordUndo(std::nullopt);
    document->root()->addChild(QStringLiteral("Jars of stone"));
    // snapshot writes the kept block exactly as read, then a blank line, then the outline. The new
    // child comes out as one more paragraph after Wine.
    EXPECT_EQ(document->snapshot(), QString::fromUtf8(block + "\n\n# Signs\n\nWine\nJars of stone\n"));
    document->undo();
    document->redo();
    // After an undo and a redo the written bytes still open with the kept block.
    EXPECT_TRUE(SermonDocument::fileContents(document->snapshot()).startsWith(block + "\n\n"));
    // Details equal to the ones in place are no edit.
    document->recordUndo(std::nullopt);
    document->setMetadata(SermonMetadata {});
    EXPECT_TRUE(document->unreadableFrontMatter());
    // The untouched block sends no unreadableFrontMatterChanged.
    EXPECT_EQ(changes.count(), 0);

    // Editing the details replaces the block; undo brings it back, redo takes it away again.
    const QString kept = document->snapshot();
    SermonMetadata details;
    details.series = QStringLiteral("Signs");
    document->recordUndo(std::nullopt);
    document->setMetadata(details);
    EXPECT_FALSE(document->unreadableFrontMatter());
    EXPECT_EQ(changes.count(), 1);
    // The new details are written as a fresh block that holds only the field that was set.
    EXPECT_TRUE(document->snapshot().startsWith(QStringLiteral("---\nseries: Signs\n---\n\n# Signs\n")));
    document->undo();
    EXPECT_EQ(document->snapshot(), kept);
    // The undo brings the block back, which counts as a second change.
    EXPECT_EQ(changes.count(), 2);
    document->redo();
    EXPECT_FALSE(document->unreadableFrontMatter());
    EXPECT_EQ(document->metadata(), details);
}

// Builds a tree that uses quotes, nesting three deep, a collapsed node, a U+2028 break and a
// four-byte character, plus every metadata field.
TEST(SermonDocumentTest, RoundTripsThroughBytesWithNewIds)
{
    SermonNodePtr root = SermonNode::create(QStringLiteral("Grace"));
    root->addChild(QStringLiteral("Opening story"));
    root->addChild(QStringLiteral("For by grace you have been saved"))->setQuote(true);
    SermonNodePtr one = root->addChild(QStringLiteral("Point one"));
    one->addChild(QString::fromUtf16(u"Sub a\u2028second line"));
    one->addChild(QString::fromUtf8("\xF0\x9F\x94\xB4 Sub b"));
    SermonNodePtr two = root->addChild(QStringLiteral("Point two"));
    two->addChild(QStringLiteral("Detail"))->addChild(QStringLiteral("Example"));
    two->addChild(QStringLiteral("Closing thought"));
    two->setCollapsed(true);
    SermonMetadata details;
    details.scripture = QStringLiteral("Ephesians 2:8");
    details.series = QString::fromUtf8("Gnade \xC3\xBC"
                                       "ber Gnade");
    details.duration = 30;
    SermonOccasion occasion;
    occasion.place = QStringLiteral("St Mary's");
    occasion.date = QDate(2024, 3, 10);
    details.occasions.push_back(occasion);
    const SermonDocument original(root, details);

    // The bytes are written from the snapshot's text, so this checks the full path from text to
    // file.
    const QByteArray bytes = SermonDocument::fileContents(original.snapshot());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith('\n'));
    const auto reread = SermonDocument::readDocument(bytes);
    ASSERT_TRUE(reread);
    // treeShape is compared, since the reread tree cannot share the original's ids.
    EXPECT_EQ(test::treeShape(reread->root()), test::treeShape(root));
    EXPECT_EQ(reread->metadata().scripture, details.scripture);
    EXPECT_EQ(reread->metadata().series, details.series);
    EXPECT_EQ(reread->metadata().duration, details.duration);
    ASSERT_EQ(reread->metadata().occasions.size(), 1u);
    EXPECT_EQ(reread->metadata().occasions.front().place, occasion.place);
    EXPECT_EQ(reread->metadata().occasions.front().date, occasion.date);
    // Every node read from the file gets a new id, so none of them is found in the original tree.
    for (const auto& node : reread->root()->allNodes())
        EXPECT_FALSE(root->findNode(node->id()));
    // Writing what was read gives the same bytes again.
    EXPECT_EQ(SermonDocument::fileContents(reread->snapshot()), bytes);
}

// Words still being typed are written beside the tree: the file is the one the tree would
// give with those texts in it, however they change the way their branch is written, and the
// tree keeps its own texts.
TEST(SermonDocumentTest, TypedTextsAreWrittenAsIfInTheTreeWhichKeepsItsOwn)
{
    // The texts include empty text, an embedded newline, U+2028, and text that begins like bullet,
    // heading or quote markup.
    const QString texts[] = { QStringLiteral("Grace upon grace"), QString(), QStringLiteral("two\nlines"),
        QStringLiteral("- looks like a bullet"), QStringLiteral("## looks like a heading"),
        QStringLiteral("> looks like a quote"), QString::fromUtf16(u"line\u2028break") };
    for (const QString& text : texts) {
        for (const char* which : { "root", "parent", "leaf", "quote" }) {
            Sermon s;
            // b gains a plain leaf and a quote, and a1 gains a child, so every kind of node in the
            // map has neighbours that the typed text could disturb.
            const SermonNodePtr leaf = s.b->addChild(QStringLiteral("A plain leaf"));
            const SermonNodePtr quote = s.b->addChild(QStringLiteral("A quotation"));
            quote->setQuote(true);
            s.a1->addChild(QStringLiteral("Deep example"));
            const std::map<std::string, SermonNodePtr> nodes { { "root", s.root }, { "parent", s.a }, { "leaf", leaf },
                { "quote", quote } };
            const SermonNodePtr& typing = nodes.at(which);
            // before is the file text with no typed words, used at the end to show that the tree
            // was left alone.
            const QString before = s.document.snapshot();

            // The expected file is built by setting the same texts on a copy and serialising it
            // with MarkdownCodec.
            const SermonNodePtr copy = s.root->deepCopy(false);
            copy->findNode(typing->id())->setText(text);
            // Two editors may hold the same node; the later one's words are written.
            const QString written = s.document.snapshot({ { typing.get(), QStringLiteral("older words") },
                { s.b.get(), QStringLiteral("Typed point") }, { typing.get(), text } });
            // b's typed text is applied to the copy after the typing node's text, the same as the
            // snapshot call with its two overrides.
            copy->findNode(s.b->id())->setText(QStringLiteral("Typed point"));

            EXPECT_EQ(written, MarkdownCodec::serializeDocument(copy, s.document.metadata()))
                << which << " " << text.toStdString();
            // A snapshot taken with typed words leaves the document's own tree unchanged.
            EXPECT_EQ(s.document.snapshot(), before) << which;
        }
    }
}

// Grace and peace has 3 words and the new text has 6, so the first write reports +3. Writing the
// same text again returns false and emits nothing. Empty text has 0 words, so that write reports
// -6. Each change is followed by contentEdited.
TEST(SermonDocumentTest, WritingANodeTextTellsTheChangeInWordsThenTheEdit)
{
    Sermon s;
    QStringList heard;
    QObject::connect(&s.document, &SermonDocument::nodeTextWritten,
        [&](qint64 change) { heard << QStringLiteral("words %1").arg(change); });
    QObject::connect(&s.document, &SermonDocument::contentEdited, [&] { heard << QStringLiteral("edited"); });

    EXPECT_TRUE(s.document.writeNodeText(*s.a1, QStringLiteral("Grace and peace to you all")));
    EXPECT_FALSE(s.document.writeNodeText(*s.a1, QStringLiteral("Grace and peace to you all")));
    EXPECT_TRUE(s.document.writeNodeText(*s.a1, QString()));
    EXPECT_EQ(heard, QStringList({ "words 3", "edited", "words -6", "edited" }));
    EXPECT_EQ(s.a1->text(), QString());
}
