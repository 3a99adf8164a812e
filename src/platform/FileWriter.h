#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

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
// place (through a link, onto the link's target) and syncs the folder once. On failure the
// file holds exactly what it held before, except when only the folder's sync failed: the file
// then holds all of the new contents, which a power cut may yet undo. A name too long to be
// written over again is refused before anything is written. No direct-write fallback.
bool writeFileAtomically(const QString& path, const QByteArray& contents, QString* error);

// For tests: what makes a written file (isFolder false) or its folder durable, in place of
// fsync; null puts fsync back. It returns 0 or sets errno and returns -1.
using FileSync = int (*)(int fd, bool isFolder);
void setFileSyncForTesting(FileSync sync);

} // namespace kestrion
