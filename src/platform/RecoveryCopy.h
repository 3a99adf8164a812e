#pragma once

#include "platform/DiskFingerprint.h"
#include "platform/FileWriter.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kestrion {

class PrivateLock;

// One document's text kept in the recovery folder while no file holds it, with a note of the
// file it belongs to and what that file looked like then. The copy is locked from its first
// write while this object lives, so another running instance leaves it alone. Dropping the
// object releases the lock and leaves the files for the next start; remove() deletes them. The
// copy, its note and its lock are the user's alone from the moment each is made, in a folder
// checked to be so.
class RecoveryCopy {
public:
    ~RecoveryCopy();
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    // A new copy in the folder. Nothing is made yet: the folder, when missing, and the lock are
    // made by the first write, on the thread that writes, since making a lock syncs it. That
    // write fails when the folder, or the program's folder above it, is a link, another user's,
    // or cannot be closed to others.
    static std::unique_ptr<RecoveryCopy> create(const QString& folder);
    // The copies an ended session left in the folder that no running instance holds, newest
    // first, with their contents read; files not named as copies, and files of another user's,
    // are left alone, and so is a folder that is not the user's alone. With a file given
    // (canonical), only the copies of its text.
    static std::vector<std::unique_ptr<RecoveryCopy>> takeLeftovers(
        const QString& folder, const QString& originPath = QString());

    const QString& path() const { return m_path; }
    // What a copy left by an ended session holds; empty for a new one.
    const QByteArray& contents() const { return m_contents; }
    // The file the text belongs to; empty for a document that was never saved.
    const QString& originPath() const { return m_originPath; }
    // That file as the text was last read from or written to it; invalid when not known.
    const DiskFingerprint& originFingerprint() const { return m_originFingerprint; }

    // Writes the text and its note, unless the copy holds them already. The first write locks
    // the copy, and fails when the folder cannot be used.
    bool write(const FileWriter& writer, const QByteArray& contents, const QString& originPath,
        const DiskFingerprint& originFingerprint, QString* error);
    // Whether the last write failed because the folder, or the program's folder above it, is
    // not the user's alone (a link, another user's, open to others): nothing else about the
    // folder then tells why.
    bool isFolderRefused() const { return m_isFolderRefused; }
    // Deletes the copy and its note, and releases the lock.
    void remove();

private:
    RecoveryCopy(QString path, std::unique_ptr<PrivateLock> lock);
    bool lock(QString* error);

    QString m_path;
    std::unique_ptr<PrivateLock> m_lock;
    QByteArray m_contents;
    QString m_originPath;
    DiskFingerprint m_originFingerprint;
    // What the files hold, so that an unchanged text is not written again. The text itself
    // rather than its hash: hashing a long sermon costs more than comparing it.
    std::optional<QByteArray> m_writtenContents;
    QByteArray m_writtenNote;
    bool m_isFolderRefused = false;
};

} // namespace kestrion
