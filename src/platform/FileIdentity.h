#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace kestrion {

// A file as the file system knows it, whatever path spells it: hard links, a linked folder, or
// another case on a stick that ignores case all lead to one identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;

    // None when the path leads to nothing (links are followed).
    static std::optional<FileIdentity> of(const QString& path);
};

// Whether the two paths lead to one file; paths that lead to nothing are compared as spelt,
// once made absolute and clean.
bool isSameFile(const QString& first, const QString& second);

} // namespace kestrion
