#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "platform/FileIdentity.h"

#include <optional>

namespace kestrion {

// What a file looked like when we last read or wrote it, to tell whether someone else has
// changed it since. A different size decides quickly; otherwise the contents have the last
// word, whatever the modification time says: a file that was only touched is not a conflict,
// and one changed within the same tick of a coarse clock is. The path itself is looked at, never
// through a link: a link or another file put in the file's place is told apart from a change.
struct DiskFingerprint {
    qint64 size = -1;
    QDateTime modified;
    // The SHA-256 of the contents. Empty in the fingerprint of a file we wrote: hashing a long
    // sermon on every save costs more than writing it.
    QByteArray hash;
    // The contents themselves, which the file is compared with when they are kept: they are the
    // document's saved or opened text anyway (shared, not copied), and comparing costs less
    // than hashing. Not kept in a fingerprint read back from a recovery note.
    QByteArray contents;
    // The file at the path itself (a link there not followed), so that another file put in its
    // place is told from a change of it. Unknown in a fingerprint read back from a recovery note.
    std::optional<FileIdentity> identity;
    // Set when the path was a link, which is then taken as it is: where it leads, as it says so.
    QString linkTarget;

    bool isValid() const { return size >= 0; }
    bool isLink() const { return !linkTarget.isEmpty(); }
    // The hash, computed from the kept contents when there is none.
    QByteArray contentsHash() const;

    static QByteArray hashOf(const QByteArray& contents);
    // The fingerprint of a file whose contents were just read: its hash and its contents.
    static DiskFingerprint of(const QString& path, const QByteArray& contents);
    // The fingerprint of a file we just wrote with these contents.
    static DiskFingerprint ofWritten(const QString& path, const QByteArray& contents);

    // The file as it is now: its contents when they can be read, else its size and time;
    // invalid when it is gone. A link at the path is described as a link, never read through.
    static DiskFingerprint ofDisk(const QString& path);

    enum class Comparison {
        Unchanged,
        Modified,
        Removed,
        // The path leads elsewhere now: a link, or another file with other contents, is in the
        // file's place.
        Replaced,
    };
    Comparison compareWithDisk(const QString& path) const;
    // Whether a file just read, whose own fingerprint this is, is still as this took it.
    bool matchesRead(const DiskFingerprint& read) const;
    // Whether the file is still as this took it; for an invalid fingerprint, still gone.
    bool matchesDisk(const QString& path) const;
};

} // namespace kestrion
