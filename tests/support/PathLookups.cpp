/*
 * Defines stat, statx and realpath in the test program, each passing its path to noteLookup before
 * calling the C library's function, which dlsym(RTLD_NEXT) finds once on first use. A PathLookups
 * sets watchedPath and zeroes both counters. While it is set, each call whose path contains it
 * counts once, and counts again in mainThreadLookups when the thread id equals the process id. The
 * destructor empties watchedPath, which stops the counting.
 */
#include "support/PathLookups.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex mutex;
QByteArray watchedPath;
std::atomic_int lookups = 0;
std::atomic_int mainThreadLookups = 0;

void noteLookup(const char* path)
{
    const std::lock_guard lock(mutex);
    // An empty watchedPath matches no path, so nothing is counted while no PathLookups lives; the
    // lock keeps the constructor or destructor from changing it mid-search.
    if (watchedPath.isEmpty() || !std::strstr(path, watchedPath.constData()))
        return;
    ++lookups;
    // The main thread's id is the process's.
    if (::gettid() == ::getpid())
        ++mainThreadLookups;
}

} // namespace

extern "C" int stat(const char* __restrict path, struct stat* __restrict status) noexcept
{
    using Stat = int (*)(const char*, struct stat*);
    static const auto real = reinterpret_cast<Stat>(::dlsym(RTLD_NEXT, "stat"));
    noteLookup(path);
    return real(path, status);
}

extern "C" int statx(
    int folder, const char* __restrict path, int flags, unsigned int mask, struct statx* __restrict status) noexcept
{
    using Statx = int (*)(int, const char*, int, unsigned int, struct statx*);
    static const auto real = reinterpret_cast<Statx>(::dlsym(RTLD_NEXT, "statx"));
    noteLookup(path);
    return real(folder, path, flags, mask, status);
}

extern "C" char* realpath(const char* __restrict path, char* __restrict resolved) noexcept
{
    using Realpath = char* (*)(const char*, char*);
    static const auto real = reinterpret_cast<Realpath>(::dlsym(RTLD_NEXT, "realpath"));
    noteLookup(path);
    return real(path, resolved);
}

namespace kestrion::test {

PathLookups::PathLookups(const QString& watched)
{
    const std::lock_guard lock(mutex);
    watchedPath = QFile::encodeName(watched);
    lookups = 0;
    mainThreadLookups = 0;
}

PathLookups::~PathLookups()
{
    const std::lock_guard lock(mutex);
    watchedPath.clear();
}

int PathLookups::count() const
{
    // The counters are atomic, so they are read without the lock.
    return lookups;
}

int PathLookups::onMainThread() const
{
    return mainThreadLookups;
}

} // namespace kestrion::test
