/*
 * Tests how the document manager behaves when a write fails: a disk that fills up, a writer that
 * fails after replacing the file, and file names too long to save over. Each test queues answers
 * in m_dialogs, triggers a write by save, save as, autosave timer, safety-copy timer or close,
 * then calls landWrites before checking results. It then checks the file on disk, the modified
 * flags, the recovery copy, and the reports left in boxes, notices or the close question.
 * FileSizeLimit caps how large a written file may grow, so the real writer fails with EFBIG.
 */
#include "DocumentManagerFixture.h"

#include "support/FileSizeLimit.h"

#include <QTextBoundaryFinder>
#include <QThread>

#include <gtest/gtest.h>

#include <string_view>

#include <cerrno>
#include <functional>

using namespace kestrion;
using namespace kestrion::test;

// Saving with the real writer onto a disk with no room left, and under names too long to save.

namespace {

// No room for the document's text as it stands: the last byte of it does not fit.
rlim_t roomForAllButTheLastByteOf(const QByteArray& contents)
{
    // A document of 120 bytes gives a limit of 119, so a write of the whole text stops one byte
    // short.
    return static_cast<rlim_t>(contents.size() - 1);
}

} // namespace

// Each way of writing must leave the earlier file untouched and the window still marked edited.
// After room returns, the next save must raise no conflict question, because the file still
// matches what the window last saved.
TEST_F(DocumentManagerTest, AWriteOntoAFullDiskLeavesTheFileTheEditedWindowAndTheCopyAndTheNextSaveAsksNothing)
{
    // isReported separates the user's own save and autosave, which must report the failure, from
    // session end, which saves without asking and must stay silent.
    const struct {
        const char* name;
        std::function<void(OpenDocument& document)> write;
        bool isReported;
    } ways[] {
        { "save", [this](OpenDocument& document) { EXPECT_TRUE(m_manager->save(document)); }, true },
        { "autosave", [this](OpenDocument& document) { timerOf(document).fire(); }, true },
        { "session end", [this](OpenDocument&) { m_manager->saveAllWithoutAsking(); }, false },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way gets its own file, named after it, so one pass does not leave a file the next
        // pass would see.
        const QString file = writeFile(QString::fromLatin1(way.name) + QStringLiteral(".md"), sermonText);
        OpenDocument* document = m_manager->open(file);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Saved before"));
        // A successful save first makes the window's idea of the file match the disk, so the
        // conflict check after the failure has something to compare.
        ASSERT_TRUE(m_manager->save(*document));
        landWrites();
        const QByteArray before = readFile(file);
        edit(*document, QStringLiteral("Typed with the disk full"));
        // The safety copy is taken before the disk fills, so the typed words survive the failed
        // save.
        recoveryTimerOf(*document).fire();
        landWrites();
        ASSERT_TRUE(recoveryText().contains("# Typed with the disk full\n"));
        // Earlier reports are cleared so that only the failed write is counted below.
        m_dialogs->errors.clear();
        m_dialogs->saveAsOffers = 0;

        {
            // The limit lasts only for this block; the save after it runs with room again.
            const FileSizeLimit full(roomForAllButTheLastByteOf(contentsOf(*document)));
            ASSERT_TRUE(full.isSet());
            way.write(*document);
            landWrites();
        }
        // The file must be byte for byte what the last good save wrote, so the writer left nothing
        // partial behind.
        EXPECT_EQ(readFile(file), before);
        EXPECT_TRUE(document->isModified());
        EXPECT_TRUE(document->window()->isWindowModified());
        EXPECT_TRUE(recoveryText().contains("# Typed with the disk full\n"));
        // The save asked for answers in a box; the timed one in the window, leaving the keys
        // where the user types.
        const bool isTimed = std::string_view(way.name) == "autosave";
        if (way.isReported) {
            // The autosave reports in a notice and opens no box, so it expects no error. The
            // user's save expects exactly one error and one offer of Save As.
            ASSERT_EQ(m_dialogs->errors.size(), isTimed ? 0 : 1);
            const QString report
                = isTimed ? noticeText(*document, DocumentManager::saveFailedNotice) : m_dialogs->errors.front();
            // The message must carry the native path, the fixed wording, and the system text for
            // EFBIG, the error a write past the size limit gets.
            EXPECT_TRUE(report.contains(
                QDir::toNativeSeparators(file) + QStringLiteral("” could not be saved: ") + qt_error_string(EFBIG)))
                << report.toStdString();
            EXPECT_EQ(m_dialogs->saveAsOffers, isTimed ? 0 : 1);
        } else {
            EXPECT_TRUE(m_dialogs->errors.isEmpty());
        }

        // Room again: the file on disk is still the one the window knows.
        ASSERT_TRUE(m_manager->save(*document));
        landWrites();
        // No conflict question: the failed write did not change what the manager believes is on
        // disk.
        EXPECT_TRUE(m_dialogs->conflicts.empty());
        EXPECT_EQ(readFile(file), contentsOf(*document));
        EXPECT_FALSE(document->isModified());
        // A successful save clears the failure notice and removes the recovery copy.
        EXPECT_TRUE(noticeText(*document, DocumentManager::saveFailedNotice).isEmpty());
        EXPECT_TRUE(recoveryFiles().isEmpty());
        EXPECT_TRUE(closeSettled(*document));
    }
}

// An untitled document that fails its first save must stay untitled and keep its safety copy, and
// no partial file may appear at the chosen path.
TEST_F(DocumentManagerTest, ANewSermonsFirstSaveOntoAFullDiskMakesNoFileAndKeepsTheCopy)
{
    OpenDocument* document = m_manager->newDocument();
    edit(*document, QStringLiteral("First words"));
    // The copy is written before the limit, so recoveryText can later be compared with the
    // window's text.
    recoveryTimerOf(*document).fire();
    landWrites();
    const QString file = path(QStringLiteral("first.md"));
    m_dialogs->savePaths = { file };
    {
        const FileSizeLimit full(roomForAllButTheLastByteOf(contentsOf(*document)));
        ASSERT_TRUE(full.isSet());
        // saveAs returns true here even though no file is made; the failure shows only as the
        // error box after the writes land.
        EXPECT_TRUE(m_manager->saveAs(*document));
        landWrites();
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(document->isUntitled());
    EXPECT_TRUE(document->isModified());
    EXPECT_EQ(recoveryText(), contentsOf(*document));
    ASSERT_EQ(m_dialogs->errors.size(), 1);
    EXPECT_TRUE(m_dialogs->errors.front().contains(qt_error_string(EFBIG))) << m_dialogs->errors.front().toStdString();

    // The path is queued again for the second Save As dialog, now with room.
    m_dialogs->savePaths = { file };
    ASSERT_TRUE(m_manager->saveAs(*document));
    landWrites();
    EXPECT_EQ(readFile(file), contentsOf(*document));
    EXPECT_TRUE(recoveryFiles().isEmpty());
}

// A write that fails after the file was replaced (its folder could not be synced) left our
// text there: the next save writes without asking. Anything else there is asked about.
TEST_F(DocumentManagerTest, AFailedWriteThatLeftTheFileChangedIsAskedAboutOnlyWhenTheFileIsNotOurs)
{
    // left gives what the failing writer leaves in the file: the full text for "ours", or half of
    // it for "cut short" (40 bytes leaves 20).
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray& contents)> left;
        bool asks;
    } cases[] {
        { "ours", [](const QByteArray& contents) { return contents; }, false },
        { "cut short", [](const QByteArray& contents) { return contents.left(contents.size() / 2); }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(QString::fromLatin1(c.name) + QStringLiteral(".md"), sermonText);
        OpenDocument* document = m_manager->open(file);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Ours"));
        // This writer replaces the file with the chosen bytes through the real atomic writer, then
        // reports failure anyway. Other targets, such as the recovery copy, go through untouched.
        m_manager->setFileWriter([&](const QString& target, const QByteArray& contents, QString* error) {
            if (target != file)
                return writeFileAtomically(target, contents, error);
            EXPECT_TRUE(writeFileAtomically(target, c.left(contents), error));
            *error = QStringLiteral("its folder could not be written to disk");
            return false;
        });
        EXPECT_TRUE(m_manager->save(*document));
        landWrites();
        EXPECT_TRUE(document->isModified());
        // The real writer is restored before the second save, which must succeed.
        m_manager->setFileWriter(&writeFileAtomically);

        m_dialogs->conflicts.clear();
        // If the conflict question is asked, Overwrite is answered so the save still goes through.
        m_dialogs->conflictChoices = { DocumentDialogs::ConflictChoice::Overwrite };
        ASSERT_TRUE(m_manager->save(*document));
        landWrites();
        // Only the truncated file differs from what was sent, so only that case asks. A file
        // holding exactly our text is written over silently.
        EXPECT_EQ(m_dialogs->conflicts.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(readFile(file), contentsOf(*document));
        EXPECT_FALSE(document->isModified());
    }
}

// Accepting the offered Save As after a failed save moves the window to the new file. For the
// user's save this goes through a box; for an autosave it goes through the notice's "Save As…"
// action.
TEST_F(DocumentManagerTest, AFailedSaveOffersSaveAsAndSavingThereMovesTheWindow)
{
    const std::pair<const char*, std::function<void(OpenDocument & document)>> ways[] = {
        { "save",
            [this](OpenDocument& document) {
                EXPECT_TRUE(m_manager->save(document));
                landWrites();
            } },
        { "autosave",
            [this](OpenDocument& document) {
                timerOf(document).fire();
                landWrites();
                // The autosave's notice must exist, and triggering its action must start the Save
                // As.
                NoticeBar* notice = document.window()->notice(DocumentManager::saveFailedNotice);
                ASSERT_NE(notice, nullptr);
                EXPECT_TRUE(notice->trigger(QStringLiteral("Save As…")));
                landWrites();
            } },
    };
    for (const auto& [name, write] : ways) {
        SCOPED_TRACE(name);
        const QString file = writeFile(QString::fromLatin1(name) + QStringLiteral(".md"), sermonText);
        OpenDocument* document = m_manager->open(file);
        ASSERT_NE(document, nullptr);
        edit(*document, QStringLiteral("Saved elsewhere"));
        // Writes to the original path fail from here on, so only the elsewhere path can be
        // written.
        failWritesTo(file);
        const QString elsewhere = path(QString::fromLatin1(name) + QStringLiteral(" elsewhere.md"));
        // Accepts the offer of Save As, then gives its dialog the elsewhere path.
        m_dialogs->saveAsAnswers = { true };
        m_dialogs->savePaths = { elsewhere };
        write(*document);
        EXPECT_EQ(readFile(file), sermonText);
        EXPECT_EQ(readFile(elsewhere), contentsOf(*document));
        // The window now names the new file, compared by canonical path so that symlinks or
        // relative parts in the test folder do not matter.
        EXPECT_EQ(document->filePath(), QFileInfo(elsewhere).canonicalFilePath());
        EXPECT_FALSE(document->isModified());
        EXPECT_TRUE(recoveryFiles().isEmpty());
        EXPECT_TRUE(closeSettled(*document));
    }
}

// The name proposed for a new sermon with a long title can be saved over again, cut between
// whole characters with its extension kept.
TEST_F(DocumentManagerTest, ALongTitleIsProposedANameThatSavesEveryTime)
{
    // Each family emoji is three code points joined by two zero-width joiners. That is 8 UTF-16
    // units and 18 UTF-8 bytes, so 40 of them make 320 units and 720 bytes.
    QString family;
    for (int i = 0; i < 40; ++i)
        family += QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // The titles are 260 one-byte letters, 200 two-byte letters (400 bytes in UTF-8), and the
    // families. Each must be shortened, and none may be cut inside a character.
    const QString titles[] = { QString(260, u'a'), QString(200, QChar(0x00E9)), family };
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        OpenDocument* document = m_manager->newDocument(std::make_unique<SermonDocument>(), title);
        edit(*document, title);
        m_dialogs->suggestedPaths.clear();
        // With no save path queued, this Save As is expected to return false. Only the suggested
        // path it recorded is examined.
        EXPECT_FALSE(m_manager->saveAs(*document));
        ASSERT_EQ(m_dialogs->suggestedPaths.size(), 1);
        const QString proposed = QFileInfo(m_dialogs->suggestedPaths.front()).fileName();
        // The proposed name, encoded as the file system sees it, must fit the longest name that
        // can be written.
        EXPECT_LE(QFile::encodeName(proposed).size(), longestWritableFileName);
        ASSERT_TRUE(proposed.endsWith(QStringLiteral(".md")));
        // chopped(3) drops ".md", leaving the part taken from the title.
        const QString stem = proposed.chopped(3);
        EXPECT_FALSE(stem.isEmpty());
        EXPECT_TRUE(title.startsWith(stem));
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
        // The stem's length in UTF-16 units must fall on a grapheme boundary of the title, so no
        // family or accented letter is split.
        graphemes.setPosition(stem.size());
        EXPECT_TRUE(graphemes.isAtBoundary());

        m_dialogs->savePaths = { path(proposed) };
        ASSERT_TRUE(m_manager->saveAs(*document));
        landWrites();
        // A second save over the same name checks that the shortened name works every time, not
        // just once.
        edit(*document, title + QStringLiteral(" again"));
        EXPECT_TRUE(m_manager->save(*document));
        landWrites();
        EXPECT_EQ(readFile(path(proposed)), contentsOf(*document));
        EXPECT_TRUE(m_dialogs->errors.isEmpty()) << m_dialogs->errors.join(u'\n').toStdString();
        EXPECT_TRUE(closeSettled(*document));
    }
}

// A file another program named too long to be saved over: the save says why and offers Save
// As, under a name that fits.
TEST_F(DocumentManagerTest, AnExistingNameTooLongToSaveOverSaysWhyAndOffersANameThatFits)
{
    // 247 letters plus ".md" make a 250-byte name that can be created here but is too long to save
    // over.
    const QString longName = QString(250 - 3, u'b') + QStringLiteral(".md");
    const QString file = writeFile(longName, sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    edit(*document, QStringLiteral("Kept"));
    m_dialogs->saveAsAnswers = { true };
    EXPECT_TRUE(m_manager->save(*document));
    landWrites();
    ASSERT_EQ(m_dialogs->errors.size(), 1);
    EXPECT_TRUE(m_dialogs->errors.front().contains(QStringLiteral("name is too long")))
        << m_dialogs->errors.front().toStdString();
    EXPECT_EQ(m_dialogs->saveAsOffers, 1);
    EXPECT_EQ(readFile(file), sermonText);
    EXPECT_TRUE(document->isModified());
    EXPECT_TRUE(recoveryText().contains("# Kept\n"));

    // The proposed name stays in the same folder, fits the limit, keeps ".md", and begins with the
    // start of the old name.
    ASSERT_EQ(m_dialogs->suggestedPaths.size(), 1);
    const QFileInfo proposed(m_dialogs->suggestedPaths.front());
    EXPECT_EQ(proposed.absolutePath(), QFileInfo(file).absolutePath());
    EXPECT_LE(QFile::encodeName(proposed.fileName()).size(), longestWritableFileName);
    EXPECT_TRUE(longName.startsWith(proposed.fileName().chopped(3)));
    EXPECT_TRUE(proposed.fileName().endsWith(QStringLiteral(".md")));
}

// The words are kept nowhere else: the message says why the copy could not be made.
TEST_F(DocumentManagerTest, ASafetyCopyOntoAFullDiskSaysWhyItCouldNotBeWritten)
{
    OpenDocument* document = m_manager->newDocument();
    edit(*document, QStringLiteral("Nowhere else"));
    {
        // A limit of zero lets no byte of the safety copy be written.
        const FileSizeLimit full(0);
        ASSERT_TRUE(full.isSet());
        recoveryTimerOf(*document).fire();
        landWrites();
    }
    // A failed copy reports in a notice, never in a box.
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
    const QString report = noticeText(*document, DocumentManager::copyFailedNotice);
    EXPECT_TRUE(report.startsWith(QStringLiteral("A safety copy of “Untitled” could not be written")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(qt_error_string(EFBIG))) << report.toStdString();
    EXPECT_TRUE(recoveryFiles().isEmpty());
    // The copy timer stays running so that the copy is tried again.
    EXPECT_TRUE(recoveryTimerOf(*document).isActive());

    // With the limit gone, the retry writes the copy and clears the notice.
    recoveryTimerOf(*document).fire();
    landWrites();
    EXPECT_EQ(recoveryText(), contentsOf(*document));
    EXPECT_TRUE(noticeText(*document, DocumentManager::copyFailedNotice).isEmpty());
}

// A failed save reported does not silence a failed copy, nor the other way round.
TEST_F(DocumentManagerTest, AFailedSaveAndAFailedSafetyCopyAreEachReported)
{
    // Both the save and the copy fail: the save by failWritesTo, the copy because a plain file
    // sits where the recovery folder would be.
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    failWritesTo(file);
    // Nothing can be made where the copies go.
    writeFile(QStringLiteral("recovery"), "not a folder");

    edit(*document, QStringLiteral("Copy first"));
    recoveryTimerOf(*document).fire();
    timerOf(*document).fire();
    landWrites();
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
    EXPECT_TRUE(noticeText(*document, DocumentManager::copyFailedNotice).startsWith(QStringLiteral("A safety copy")));
    // Each notice is shown on its own; one does not stand in for the other.
    EXPECT_TRUE(noticeText(*document, DocumentManager::saveFailedNotice).startsWith(QStringLiteral("The file")));

    // Reported once each while the trouble lasts: closed, they stay closed.
    for (const QString& key : { DocumentManager::copyFailedNotice, DocumentManager::saveFailedNotice })
        document->window()->hideNotice(key);
    // With both notices closed and the trouble still there, new failures must not open them again.
    edit(*document, QStringLiteral("Then again"));
    recoveryTimerOf(*document).fire();
    timerOf(*document).fire();
    landWrites();
    EXPECT_TRUE(noticeText(*document, DocumentManager::copyFailedNotice).isEmpty());
    EXPECT_TRUE(noticeText(*document, DocumentManager::saveFailedNotice).isEmpty());
}

// Closing asks its own question about what could not be written: neither a failed save nor a
// failed safety copy adds a report of its own, in a box or a notice. Back to editing, they are
// said as ever.
TEST_F(DocumentManagerTest, ACopyOrSaveFailingDuringCloseRaisesNoReportOfItsOwn)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    failWritesTo(file);
    // Nothing can be made where the copies go.
    writeFile(QStringLiteral("recovery"), "not a folder");
    edit(*document, QStringLiteral("Unsaved"));
    // A copy falls due while the question waits.
    m_dialogs->whileAsking = [&] { advanceClock(DocumentManager::defaultRecoveryMaximumDelay); };
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::Cancel };
    // Cancel is answered, so the close does not settle and the window stays open.
    EXPECT_FALSE(closeSettled(*document));
    m_dialogs->whileAsking = {};

    EXPECT_TRUE(m_dialogs->errors.isEmpty());
    // The one close question carries the reason. It is checked for "disk full", which must come
    // from the failing writes here.
    ASSERT_EQ(m_dialogs->saveReasons.size(), 1);
    EXPECT_TRUE(m_dialogs->saveReasons.front().contains(QStringLiteral("disk full")))
        << m_dialogs->saveReasons.front().toStdString();
    for (const QString& key : { DocumentManager::copyFailedNotice, DocumentManager::saveFailedNotice })
        EXPECT_TRUE(noticeText(*document, key).isEmpty()) << key.toStdString();

    // Back to editing, a full autosave delay lets both the save and the copy fail again, and now
    // they show their notices.
    advanceClock(DocumentManager::defaultAutosaveMaximumDelay);
    EXPECT_FALSE(noticeText(*document, DocumentManager::copyFailedNotice).isEmpty());
    EXPECT_FALSE(noticeText(*document, DocumentManager::saveFailedNotice).isEmpty());
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
}

// An autosave under way when the close begins lands, failed, while closing waits for it.
TEST_F(DocumentManagerTest, ATimedSaveFailingWhileCloseWaitsForItRaisesNoReportOfItsOwn)
{
    const QString file = writeFile(QStringLiteral("grace.md"), sermonText);
    OpenDocument* document = m_manager->open(file);
    ASSERT_NE(document, nullptr);
    // Writes run off the calling thread, so the autosave is still in flight when the close begins.
    m_manager->setWritesOnCallingThread(false);
    // Writes to the document's file sleep 100 ms and then fail. Other targets use the real writer.
    m_manager->setFileWriter([&file](const QString& target, const QByteArray& contents, QString* error) {
        if (target != file)
            return writeFileAtomically(target, contents, error);
        // Slow, then full.
        QThread::msleep(100);
        *error = QStringLiteral("disk full");
        return false;
    });
    edit(*document, QStringLiteral("Unsaved"));
    timerOf(*document).fire();
    m_dialogs->saveChoices = { DocumentDialogs::SaveChoice::Cancel };
    EXPECT_FALSE(closeSettled(*document));
    // The close goes on once the autosave has landed, and asks.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_dialogs->saveReasons.isEmpty(); }, 10000));
    // All pending writes must finish before the reports are counted.
    EXPECT_TRUE(m_manager->waitForWrites());
    EXPECT_TRUE(m_dialogs->errors.isEmpty());
    EXPECT_EQ(m_dialogs->saveReasons.size(), 1);
    // The failed autosave adds no notice; its reason reaches the user only through the one close
    // question.
    EXPECT_TRUE(noticeText(*document, DocumentManager::saveFailedNotice).isEmpty());
}
