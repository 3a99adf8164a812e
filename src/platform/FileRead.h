#pragma once

#include "platform/DiskFingerprint.h"
#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace kestrion {

// What reading a file to open it found: the file's canonical path and bytes, or why there are
// none. Only a regular file is read, and never more than largestFile of it.
struct FileRead {
    enum class Status {
        Read,
        Missing,
        // Missing as named: the name held bytes that are not UTF-8, which were lost in making it text.
        NameNotUtf8,
        LinkLoop,
        // A folder, a pipe, a device or a socket; kind says which.
        NotAFile,
        TooLarge,
        Unreadable,
        // Given up by the caller before its end.
        Stopped,
    };

    // What the path leads to.
    enum class Kind {
        File,
        Folder,
        Pipe,
        Device,
        Socket,
        Other,
    };

    // Far beyond any sermon (a long one is some tens of kilobytes), and small enough that its text
    // and the outline made of it fit in memory many times over.
    static constexpr qint64 largestFile = 64 * 1024 * 1024;
    // Read and checked for a stop at a time: a stop waits for at most one of them.
    static constexpr qint64 chunkSize = 1024 * 1024;

    Status status = Status::Missing;
    Kind kind = Kind::File;
    // Of a file too large: the size it said it had; -1 when it went past largestFile as it was
    // read (it grows, or never ends: those under /proc say they are empty).
    qint64 size = -1;
    // Set for a regular file that is there, whether it could be read or not.
    QString canonicalPath;
    QByteArray contents;
    // What the file was as it was read.
    DiskFingerprint fingerprint;
    std::optional<FileIdentity> identity;
    // Why an unreadable file could not be read.
    QString error;

    // A regular file that is there: read, or not for its size or an error.
    bool isFile() const;
    // Why there are no bytes, said for the user as the end of a sentence ("it is a folder");
    // empty for a file that was read.
    QString failure() const;

    // Looks the path up and reads the whole file; may block as long as its storage does. Stops
    // between chunks once stop is set.
    static FileRead of(const QString& path, const std::atomic_bool& stop = unstopped);
    // The bytes alone, under the same bounds: no canonical path, identity or fingerprint.
    static FileRead bytesOf(const QString& path, const std::atomic_bool& stop = unstopped);
    // The bytes of what the descriptor has open, from where it stands, under the same bounds;
    // the descriptor stays open.
    static FileRead ofDescriptor(int fd, const std::atomic_bool& stop = unstopped);

    // A stop that is never set, for reads nobody gives up.
    static const std::atomic_bool unstopped;
};

// Reads a file to open it; runs on a thread of its own, and stops once stop is set.
using FileReader = std::function<FileRead(const QString& path, const std::atomic_bool& stop)>;

} // namespace kestrion
