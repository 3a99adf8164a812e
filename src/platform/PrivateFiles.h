#pragma once

#include <QString>

namespace kestrion {

// What the program keeps under its own data and settings folders is the user's alone,
// whatever the umask: folders 0700, files 0600.

// Makes the folder and any missing folder above it, each 0700, and sets the folder itself to
// 0700. False when it is not a folder afterwards.
bool makePrivateFolder(const QString& path);
// Sets an existing file to 0600; false when that fails.
bool makePrivateFile(const QString& path);
// Makes the file, empty, 0600, when it is missing, with any missing folder above it 0700, and
// sets it to 0600 when it is there: a file that replaces it keeps that mode.
bool preparePrivateFile(const QString& path);

} // namespace kestrion
