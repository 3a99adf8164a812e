#pragma once

#include "platform/DiskFingerprint.h"
#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kestrion {

// What reading a file to open it found: the file's canonical path and bytes, or why there are
// none.
struct FileRead {
    enum class Status {
        Read,
        Missing,
        NotAFile,
        Unreadable,
    };

    Status status = Status::Missing;
    QString canonicalPath;
    QByteArray contents;
    // What the file was as it was read.
    DiskFingerprint fingerprint;
    std::optional<FileIdentity> identity;
    // Why an unreadable file could not be read.
    QString error;

    // Looks the path up and reads the whole file; may block as long as its storage does.
    static FileRead of(const QString& path);
};

// Reads a file to open it; runs on a thread of its own.
using FileReader = std::function<FileRead(const QString& path)>;

} // namespace kestrion
