#pragma once

#include <QString>

namespace kestrion::test {

// Counts the lookups (stat, statx, realpath) of paths that hold the given text while it lives, as storage
// that stopped answering would see them, through stand-ins for the C library's calls that the
// whole test program uses.
class PathLookups {
public:
    explicit PathLookups(const QString& watched);
    ~PathLookups();
    PathLookups(const PathLookups&) = delete;
    PathLookups& operator=(const PathLookups&) = delete;

    int count() const;
    // Those made on the main thread.
    int onMainThread() const;
};

} // namespace kestrion::test
