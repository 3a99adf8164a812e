#pragma once

#include <QString>

namespace kestrion {

// Why a folder cannot take new files, in the terms the user mends it in.
enum class FolderTrouble {
    None, // nothing the folder itself shows: the error says why
    Full, // its disk has no room left
    ReadOnly, // its disk is read-only, or the user may not write in it
    Missing, // it is not there and cannot be made: a folder on its way is missing or a file
};

// Looks at the folder, or at the nearest folder above it that exists, and at its disk. For a
// write that failed: a full disk shows as nearly full.
FolderTrouble folderTroubleOf(const QString& folder);

} // namespace kestrion
