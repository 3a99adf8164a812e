/*
 * Tests FileRead and its checks before it reads. A regular file reached through a link is read
 * whole, along with its canonical path, identity and fingerprint. A missing path, folder, pipe,
 * device, socket, link loop or name that is not UTF-8 is reported by status and kind without
 * reading. A file whose stated size passes largestFile is refused, and one that never ends stops
 * within a chunk past it. A stop flag already raised ends the read with nothing. The fixture owns
 * a temporary folder in which the helpers make files and links. TearDown removes the one file that
 * QTemporaryDir cannot.
 */
#include "platform/FileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kestrion;

namespace {

const QByteArray sermon = "# Grace\n\n- Opening story\n";

class FileReadTest : public ::testing::Test {
protected:
    // Every helper builds paths in this folder, so a test cannot go on without it.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // A name that is not UTF-8 cannot be spelt to the temporary folder, which leaves it.
    void TearDown() override
    {
        if (!unspellable.isEmpty())
            ::unlink(unspellable.constData());
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Failures are recorded without stopping the test, and the path is returned so a call can be
    // fed straight into FileRead.
    QString write(const QString& name, const QByteArray& contents) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(contents), contents.size());
        return file.fileName();
    }

    QString link(const QString& name, const QString& target) const
    {
        // symlink does not need the target to exist, which lets the link loop case point at a link
        // made later.
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()), 0);
        return path(name);
    }

    // Reads on a thread of its own: a read that waits shows as a failure, and a writer then lets
    // it go.
    static FileRead readWithin(const QString& path, FileRead (*read)(const QString&, const std::atomic_bool&))
    {
        // std::launch::async forces a new thread, so a read that blocks can be timed here instead
        // of hanging the test.
        std::future<FileRead> answer
            = std::async(std::launch::async, [path, read] { return read(path, FileRead::unstopped); });
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waits";
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
        }
        // If the read still blocks after the writer is closed, get waits for it.
        return answer.get();
    }

    QTemporaryDir folder;
    QByteArray unspellable;
};

TEST_F(FileReadTest, ARegularFileIsReadWholeWithWhereItIsAndWhatItWas)
{
    const QString file = write(QStringLiteral("grace.md"), sermon);
    // Read through a link, so canonicalPath and identity must name the target, not the link.
    const FileRead read = FileRead::of(link(QStringLiteral("link.md"), file));
    EXPECT_EQ(read.status, FileRead::Status::Read);
    EXPECT_EQ(read.contents, sermon);
    EXPECT_EQ(read.canonicalPath, QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(read.identity, FileIdentity::of(file));
    EXPECT_EQ(read.fingerprint.size, sermon.size());
    EXPECT_TRUE(read.failure().isEmpty());
}

// Each is told at once, without a read: a pipe would wait for a writer, a device may never end.
TEST_F(FileReadTest, WhatIsNoRegularFileIsToldForWhatItIs)
{
    struct Case {
        const char* name;
        std::function<QString()> make;
        FileRead::Status status;
        FileRead::Kind kind;
        const char* said;
    };
    const Case cases[] = {
        { "missing", [&] { return path(QStringLiteral("missing.md")); }, FileRead::Status::Missing,
            FileRead::Kind::File, "does not exist" },
        { "folder",
            [&] {
                EXPECT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.md")));
                return path(QStringLiteral("folder.md"));
            },
            FileRead::Status::NotAFile, FileRead::Kind::Folder, "folder" },
        { "pipe",
            [&] {
                EXPECT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.md"))).constData(), 0600), 0);
                return path(QStringLiteral("pipe.md"));
            },
            FileRead::Status::NotAFile, FileRead::Kind::Pipe, "pipe" },
        { "device", [&] { return link(QStringLiteral("device.md"), QStringLiteral("/dev/zero")); },
            FileRead::Status::NotAFile, FileRead::Kind::Device, "device" },
        { "socket",
            [&] {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address {};
                address.sun_family = AF_UNIX;
                const QByteArray name = QFile::encodeName(path(QStringLiteral("socket.md")));
                // The name must fit with room for its terminating zero, which the zero-initialised
                // address supplies.
                EXPECT_LT(size_t(name.size()), sizeof(address.sun_path));
                std::copy(name.begin(), name.end(), address.sun_path);
                EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
                ::close(fd);
                return path(QStringLiteral("socket.md"));
            },
            FileRead::Status::NotAFile, FileRead::Kind::Socket, "socket" },
        { "link loop",
            [&] {
                // a.md points at b.md before it exists; b.md then points back, closing the loop.
                link(QStringLiteral("a.md"), path(QStringLiteral("b.md")));
                return link(QStringLiteral("b.md"), path(QStringLiteral("a.md")));
            },
            FileRead::Status::LinkLoop, FileRead::Kind::File, "loop" },
        // The name's bytes were lost in making it text: the path spells another name.
        { "name not UTF-8",
            [&] {
                unspellable = QFile::encodeName(folder.path())
                    + "/Gr\xe2"
                      "ce.md";
                const int fd = ::open(unspellable.constData(), O_WRONLY | O_CREAT, 0600);
                EXPECT_GE(fd, 0);
                ::close(fd);
                return QFile::decodeName(unspellable);
            },
            FileRead::Status::NameNotUtf8, FileRead::Kind::File, "not UTF-8" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString made = c.make();
        // Both read entry points go through readWithin, since a pipe opened for reading would
        // otherwise wait for a writer.
        const FileRead read = readWithin(made, &FileRead::of);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_TRUE(read.contents.isEmpty());
        EXPECT_FALSE(read.isFile());
        EXPECT_TRUE(read.failure().contains(QLatin1StringView(c.said))) << read.failure().toStdString();
        EXPECT_EQ(readWithin(made, &FileRead::bytesOf).status, c.status);
    }
}

TEST_F(FileReadTest, AFileLargerThanAnySermonIsRefusedBeforeItIsRead)
{
    const QString file = path(QStringLiteral("large.md"));
    // Sparse: it takes no room on the disk.
    const qint64 size = qint64(2) * 1024 * 1024 * 1024;
    // An empty file is written and then extended by truncate, so its size is set without writing
    // data.
    ASSERT_EQ(::truncate(QFile::encodeName(write(QStringLiteral("large.md"), {})).constData(), size), 0);
    const FileRead read = FileRead::of(file);
    EXPECT_EQ(read.status, FileRead::Status::TooLarge);
    // The size it said: nothing was read to find it too large.
    EXPECT_EQ(read.size, size);
    EXPECT_TRUE(read.contents.isEmpty());
    EXPECT_TRUE(read.isFile());
    // The failure text gives the size in the locale's own format.
    EXPECT_TRUE(read.failure().contains(QLocale().formattedDataSize(size))) << read.failure().toStdString();
    EXPECT_EQ(FileRead::bytesOf(file).status, FileRead::Status::TooLarge);

    // One byte within the bound is read.
    ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), FileRead::largestFile), 0);
    const FileRead largest = FileRead::bytesOf(file);
    EXPECT_EQ(largest.status, FileRead::Status::Read);
    EXPECT_EQ(largest.contents.size(), FileRead::largestFile);
}

// A link to one of the files of /proc that say they are empty and read without end.
TEST_F(FileReadTest, AFileThatNeverEndsStopsAtTheBound)
{
    const QString endless = link(QStringLiteral("endless.md"), QStringLiteral("/proc/self/pagemap"));
    // Both entry points must stop without a size: the file states none, so size stays -1.
    for (const auto& read : { FileRead::of(endless), FileRead::bytesOf(endless) }) {
        EXPECT_EQ(read.status, FileRead::Status::TooLarge);
        EXPECT_EQ(read.size, -1);
        EXPECT_TRUE(read.contents.isEmpty());
        EXPECT_TRUE(read.failure().contains(QStringLiteral("never ends"))) << read.failure().toStdString();
    }
    // Where the read stopped: one chunk past the bound at most.
    const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileRead::ofDescriptor(fd).status, FileRead::Status::TooLarge);
    // The descriptor's offset shows how far the read went before it gave up.
    const off_t stoppedAt = ::lseek(fd, 0, SEEK_CUR);
    ::close(fd);
    EXPECT_GT(stoppedAt, FileRead::largestFile);
    EXPECT_LE(stoppedAt, FileRead::largestFile + FileRead::chunkSize);
}

TEST_F(FileReadTest, AStoppedReadEndsAtTheNextChunkWithNothing)
{
    const QString file = write(QStringLiteral("grace.md"), sermon);
    // The flag is raised before the call, so the read stops at its first check and reports no
    // failure text.
    const std::atomic_bool stop { true };
    for (const auto& read : { FileRead::of(file, stop), FileRead::bytesOf(file, stop) }) {
        EXPECT_EQ(read.status, FileRead::Status::Stopped);
        EXPECT_TRUE(read.contents.isEmpty());
        EXPECT_TRUE(read.failure().isEmpty());
    }
}

} // namespace
