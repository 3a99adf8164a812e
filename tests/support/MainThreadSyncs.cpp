/*
 * Defines fsync and fdatasync in the test program, so each call first goes through noteSync and
 * then to the C library's own function, which dlsym(RTLD_NEXT) finds once on first use. While a
 * MainThreadSyncs lives, isCounting is set and each sync made on the main thread appends the path
 * its descriptor names in /proc/self/fd. count and files read that list under the same mutex.
 */
#include "support/MainThreadSyncs.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

std::atomic_bool isCounting = false;
std::mutex mutex;
std::vector<QByteArray> syncedFiles;

void noteSync(int fd)
{
    // The main thread's id is the process's.
    if (!isCounting || ::gettid() != ::getpid())
        return;
    char target[4096];
    const ssize_t size
        = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target);
    const std::lock_guard lock(mutex);
    // readlink does not end the path with a null, so its length bounds the copy; a failed readlink
    // records an empty path, so the sync is still counted.
    syncedFiles.emplace_back(target, size > 0 ? size : 0);
}

template <typename Call> Call next(const char* name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    noteSync(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    noteSync(fd);
    return real(fd);
}

namespace kestrion::test {

MainThreadSyncs::MainThreadSyncs()
{
    const std::lock_guard lock(mutex);
    syncedFiles.clear();
    isCounting = true;
}

MainThreadSyncs::~MainThreadSyncs()
{
    isCounting = false;
}

int MainThreadSyncs::count() const
{
    const std::lock_guard lock(mutex);
    return static_cast<int>(syncedFiles.size());
}

QStringList MainThreadSyncs::files() const
{
    const std::lock_guard lock(mutex);
    QStringList files;
    for (const QByteArray& file : syncedFiles)
        files.append(QFile::decodeName(file));
    return files;
}

} // namespace kestrion::test
