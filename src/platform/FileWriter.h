#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace kestrion {

// Writes a whole file; on failure, error says why and whatever was there before is left whole.
// On success error is left empty, or says what of the old file could not be kept (its owner,
// group or permissions): the words are written all the same, and the caller tells the user.
// The document machinery writes through one of these, so tests can make a write fail in a way
// that binds root too.
using FileWriter = std::function<bool(const QString& path, const QByteArray& contents, QString* error)>;

// The longest file name, in bytes, that writeFileAtomically can write over again: it writes
// beside the file under the file's name and seven bytes more, which must fit in one name too.
constexpr qsizetype longestWritableFileName = 255 - 7;

// Writes a new file beside the old one, checks that every byte reached it, gives it the old
// file's mode, owner and group where the user may set them, syncs it once, renames it into
// place and syncs the folder once. The file is written at the path itself: a link found there
// is replaced by the new file, never followed, so a link put in place of a file after it was
// read leads the words nowhere else. Folders on the way are followed. A file that replaces
// another is the user's alone until it has that file's mode: a file made 0600 stays so from
// its first byte. On failure the file holds exactly what it held before, except when only the
// folder's sync failed: the file then holds all of the new contents, which a power cut may yet
// undo. A name too long to be written over again is refused before anything is written. No
// direct-write fallback.
bool writeFileAtomically(const QString& path, const QByteArray& contents, QString* error);

// What a save to a path the user chose writes: a link there is followed to its target (the
// target's own path when it exists, else where the link points); any other path as it is.
QString linkTargetForSaving(const QString& path);

// For tests: what makes a written file (isFolder false) or its folder durable, in place of
// fsync; null puts fsync back. It returns 0 or sets errno and returns -1.
using FileSync = int (*)(int fd, bool isFolder);
void setFileSyncForTesting(FileSync sync);
// For tests: what writes the new file's bytes and sets its mode, in place of write and fchmod;
// null puts the system's back. They answer as those calls do.
using FileBytesWrite = ssize_t (*)(int fd, const void* data, size_t size);
using FileModeChange = int (*)(int fd, mode_t mode);
void setFileBytesWriteForTesting(FileBytesWrite write);
void setFileModeChangeForTesting(FileModeChange change);

} // namespace kestrion
