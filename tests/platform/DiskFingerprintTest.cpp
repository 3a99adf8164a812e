/*
 * Tests DiskFingerprint, which records what a path held when a file was read or written and later
 * compares the path against that record, answering Unchanged, Modified, Replaced or Removed. The
 * helpers write bytes and set a file's modification time to the nanosecond through POSIX stat and
 * utimensat, so a rewrite can keep its old time or get a new one. The parameterised cases show
 * that the bytes decide between Modified and Unchanged whatever the time. They also show that a
 * link or another file put at the path is Replaced unless it is a plain file with the same bytes.
 * Further tests show that a link found on disk is kept as its target, and that a very large file
 * is recorded without its contents.
 */
#include "platform/DiskFingerprint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrion;

namespace {

// Every fingerprint in these tests is taken of these bytes.
const QByteArray ours = "# Grace\n\nOpening story\n";

void putFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // ASSERT in a void helper ends only the helper; gtest still records the failure against the
    // test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // write returns the number of bytes written, so a short write fails here.
    ASSERT_EQ(file.write(contents), contents.size());
}

struct timespec modifiedOf(const QString& path)
{
    struct stat status { };
    // EXPECT is used rather than ASSERT because gtest's ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_mtim;
}

void setModified(const QString& path, struct timespec time)
{
    const struct timespec times[2] = { time, time };
    // Sets both the access time and the modification time. The path is absolute, so AT_FDCWD does
    // not matter, and flag 0 follows a link to its file.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct DiskChange {
    const char* name;
    QByteArray onDisk;
    // The file keeps the time it had, as on a coarse clock or after touch -r.
    bool keepsTime;
    DiskFingerprint::Comparison expected;
};

// gtest calls PrintTo to show a parameter in failure messages, so each case prints its name
// instead of its bytes.
void PrintTo(const DiskChange& c, std::ostream* out)
{
    *out << c.name;
}

class DiskFingerprintTest : public ::testing::TestWithParam<DiskChange> { };

// Every kind of fingerprint: of a file read, of one written, and one that keeps only the hash,
// as a recovery note does.
TEST_P(DiskFingerprintTest, TheBytesDecideWhateverTheTime)
{
    const DiskChange& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("sermon.md"));
    for (const char* kind : { "read", "written", "hash only" }) {
        SCOPED_TRACE(kind);
        putFile(path, ours);
        // The file starts at a fixed time. A rewrite with keepsTime false gets a time 100 seconds
        // later; one with keepsTime true gets the recorded time back.
        setModified(path, { 1700000000, 0 });
        DiskFingerprint fingerprint
            = qstrcmp(kind, "written") == 0 ? DiskFingerprint::ofWritten(path, ours) : DiskFingerprint::of(path, ours);
        if (qstrcmp(kind, "hash only") == 0)
            fingerprint.contents.clear();
        const struct timespec before = modifiedOf(path);
        putFile(path, c.onDisk);
        // With keepsTime, only the bytes differ. SameSizeSameTime turns story into glory, keeping
        // the same length and time, and still counts as Modified.
        setModified(path, c.keepsTime ? before : timespec { 1700000100, 0 });
        EXPECT_EQ(fingerprint.compareWithDisk(path), c.expected);
    }
}

// OnlyTouched rewrites the same bytes with a new time and is Unchanged, so a new time alone does
// not count as a change.
INSTANTIATE_TEST_SUITE_P(Changes, DiskFingerprintTest,
    ::testing::Values(
        DiskChange { "SameSizeSameTime", "# Grace\n\nOpening glory\n", true, DiskFingerprint::Comparison::Modified },
        DiskChange { "SameSizeNewTime", "# Grace\n\nOpening glory\n", false, DiskFingerprint::Comparison::Modified },
        DiskChange { "OtherSizeSameTime", "# Grace\n", true, DiskFingerprint::Comparison::Modified },
        DiskChange { "OnlyTouched", ours, false, DiskFingerprint::Comparison::Unchanged },
        DiskChange { "Untouched", ours, true, DiskFingerprint::Comparison::Unchanged }),
    [](const ::testing::TestParamInfo<DiskChange>& info) { return std::string(info.param.name); });

TEST(DiskFingerprintRemovedTest, AFileGoneIsRemoved)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("sermon.md"));
    putFile(path, ours);
    const DiskFingerprint fingerprint = DiskFingerprint::of(path, ours);
    ASSERT_TRUE(QFile::remove(path));
    // A fingerprint of a file that no longer exists at the path compares as Removed.
    EXPECT_EQ(fingerprint.compareWithDisk(path), DiskFingerprint::Comparison::Removed);
}

struct Replacement {
    const char* name;
    // Puts something at the path, where the file read was.
    std::function<void(const QString& path, const QString& elsewhere)> put;
    DiskFingerprint::Comparison expected;
};

void PrintTo(const Replacement& c, std::ostream* out)
{
    *out << c.name;
}

class DiskFingerprintReplacementTest : public ::testing::TestWithParam<Replacement> { };

// The path itself is looked at: a link there is never read through, and another file in its
// place is told from a change of the file, unless it holds the very same bytes.
TEST_P(DiskFingerprintReplacementTest, WhatIsAtThePathDecides)
{
    const Replacement& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("sermon.md"));
    const QString elsewhere = folder.filePath(QStringLiteral("notes.md"));
    putFile(path, ours);
    putFile(elsewhere, ours);
    for (const bool written : { false, true }) {
        SCOPED_TRACE(written ? "written" : "read");
        // Each pass starts from a new plain file at the path. Without the remove, a link left by
        // the last pass would be written through, changing notes.md.
        QFile::remove(path);
        putFile(path, ours);
        const DiskFingerprint fingerprint
            = written ? DiskFingerprint::ofWritten(path, ours) : DiskFingerprint::of(path, ours);
        c.put(path, elsewhere);
        EXPECT_EQ(fingerprint.compareWithDisk(path), c.expected);
    }
}

// Only TheSameFileChanged rewrites the file in place instead of putting something new at the path,
// and it is the one case that counts as Modified rather than Replaced.
INSTANTIATE_TEST_SUITE_P(Replacements, DiskFingerprintReplacementTest,
    ::testing::Values(Replacement { "ALinkToTheSameBytes",
                          [](const QString& path, const QString& elsewhere) {
                              // The link leads to a file with the very bytes that were
                              // fingerprinted, yet it counts as Replaced because a link is what
                              // now sits at the path.
                              ASSERT_TRUE(QFile::remove(path));
                              ASSERT_TRUE(QFile::link(elsewhere, path));
                          },
                          DiskFingerprint::Comparison::Replaced },
        Replacement { "AnotherFileWithOtherBytes",
            [](const QString& path, const QString&) {
                ASSERT_TRUE(QFile::remove(path));
                putFile(path, "# Grace\n\nOpening glory\n");
            },
            DiskFingerprint::Comparison::Replaced },
        Replacement { "AnotherFileWithTheSameBytes",
            [](const QString& path, const QString&) {
                ASSERT_TRUE(QFile::remove(path));
                putFile(path, ours);
            },
            DiskFingerprint::Comparison::Unchanged },
        Replacement { "TheSameFileChanged",
            [](const QString& path, const QString&) { putFile(path, "# Grace\n\nOpening glory\n"); },
            DiskFingerprint::Comparison::Modified }),
    [](const ::testing::TestParamInfo<Replacement>& info) { return std::string(info.param.name); });

// A link as found is taken as it is: still the same link, it is unchanged.
TEST(DiskFingerprintLinkTest, ALinkFoundIsKnownByWhereItLeads)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("sermon.md"));
    const QString notes = folder.filePath(QStringLiteral("notes.md"));
    const QString other = folder.filePath(QStringLiteral("other.md"));
    putFile(notes, "# Notes\n");
    putFile(other, "# Other\n");
    ASSERT_TRUE(QFile::link(notes, path));
    // ofDisk takes the fingerprint from what is on disk. For a link it keeps the target path and
    // no contents, and it matches the same link.
    const DiskFingerprint found = DiskFingerprint::ofDisk(path);
    EXPECT_TRUE(found.isLink());
    EXPECT_EQ(found.linkTarget, notes);
    EXPECT_TRUE(found.contents.isEmpty());
    EXPECT_TRUE(found.matchesDisk(path));

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(other, path));
    // Another link, a plain file with the same bytes as notes.md, and nothing at all give
    // Replaced, Replaced and Removed in turn.
    EXPECT_EQ(found.compareWithDisk(path), DiskFingerprint::Comparison::Replaced);
    ASSERT_TRUE(QFile::remove(path));
    putFile(path, "# Notes\n");
    EXPECT_EQ(found.compareWithDisk(path), DiskFingerprint::Comparison::Replaced);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(found.compareWithDisk(path), DiskFingerprint::Comparison::Removed);
}

// What another program put in the sermon's place is looked at only as far as a sermon is read:
// a file far larger is known by its size and time, not read whole.
TEST(DiskFingerprintLargeTest, AFileLargerThanAnySermonIsNotRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("sermon.md"));
    putFile(path, ours);
    const DiskFingerprint read = DiskFingerprint::of(path, ours);
    // Sparse: it takes no room on the disk.
    const qint64 size = qint64(2) * 1024 * 1024 * 1024;
    // truncate extends the file to 2 GiB. ofDisk records that size but no contents or hash, and
    // the earlier fingerprint sees the file as Modified.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
    const DiskFingerprint found = DiskFingerprint::ofDisk(path);
    EXPECT_EQ(found.size, size);
    EXPECT_TRUE(found.contents.isEmpty());
    EXPECT_TRUE(found.hash.isEmpty());
    EXPECT_EQ(read.compareWithDisk(path), DiskFingerprint::Comparison::Modified);
}

} // namespace
