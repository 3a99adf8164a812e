#pragma once

#include <QStringList>

namespace kestrion::test {

// Counts the syncs (fsync, fdatasync) made on the main thread while it lives, with the files
// they synced, through stand-ins for the C library's calls that the whole test program uses.
class MainThreadSyncs {
public:
    MainThreadSyncs();
    ~MainThreadSyncs();
    MainThreadSyncs(const MainThreadSyncs&) = delete;
    MainThreadSyncs& operator=(const MainThreadSyncs&) = delete;

    int count() const;
    // The synced files' paths, one per sync, in order.
    QStringList files() const;
};

} // namespace kestrion::test
