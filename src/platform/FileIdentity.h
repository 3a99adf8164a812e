#pragma once

#include <QString>

#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace kestrion {

// A file as the file system knows it, whatever path spells it: hard links, a linked folder, or
// another case on a stick that ignores case all lead to one identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    // When the file was made, in nanoseconds since the epoch, where the file system keeps it
    // (0 where it does not): the number of a deleted file passes to the next file made, which
    // is another file all the same.
    qint64 birth = 0;

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode
            && (birth == 0 || other.birth == 0 || birth == other.birth);
    }

    // None when the path leads to nothing (links are followed).
    static std::optional<FileIdentity> of(const QString& path);
    // What is at the path itself: a link there is the link, not what it leads to.
    static std::optional<FileIdentity> ofEntry(const QString& path);
    // From what statx found, asked for STATX_BTIME among the rest.
    static FileIdentity of(const struct statx& status);
};

// Whether the two paths lead to one file; paths that lead to nothing are compared as spelt,
// once made absolute and clean.
bool isSameFile(const QString& first, const QString& second);

} // namespace kestrion
