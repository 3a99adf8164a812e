#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>
#include <unistd.h>

namespace kestrion {

// What the program keeps under its own data and settings folders is the user's alone,
// whatever the umask: folders 0700, files 0600 from the moment they are made. Nothing there is
// looked through a link, and nothing someone else put there is used.

// Makes the folder when it is missing, with any missing folder above it, each 0700, then checks
// it without following links: the folder and the levels - 1 folders above it (the program's
// own) must each be a folder, not a link, of the user's own. One of the user's own that others
// may enter is closed to them first. False, with the reason, when one is not such a folder:
// the folder is then not to be used. Folders above those are taken as the user has them.
// isRefused tells such a folder from one that could not be made or opened.
bool makePrivateFolder(const QString& path, QString* problem = nullptr, int levels = 1, bool* isRefused = nullptr);
// The same check, without making or changing anything: whether the folder may be used as it is.
bool isPrivateFolder(const QString& path, QString* problem = nullptr, int levels = 1, uid_t owner = ::geteuid());

// Makes a new file of the user's alone: 0600 from its open, never through a link, and only when
// nothing is at the path yet. The open descriptor (read and write), or -1 with errno set.
int createPrivateFile(const QString& path);
// Makes the file, empty and 0600, when it is missing. One that is there must be the user's own
// and no link; when others may read it, it is closed to them. False, with the reason, when the
// file cannot be made or is not such a file.
bool preparePrivateFile(const QString& path, QString* problem = nullptr);
// Reads a file of the user's own, never through a link; when others may read it, it is closed
// to them first. False, with errno set, when it is missing, a link, another user's or unreadable.
bool readPrivateFile(const QString& path, QByteArray* contents);

} // namespace kestrion
