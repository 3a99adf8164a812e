#include "platform/DiskFingerprint.h"
#include "platform/FileWriter.h"
#include "support/SermonTrees.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kestrion;
using namespace kestrion::bench;

namespace {

// What a save costs around its write: the file compared with what we last wrote, then the
// write itself. Run on the build folder's disk; the sync's cost is that disk's.

struct SavedSermon {
    explicit SavedSermon(int nodes)
        : contents(sermonFile(makeSermonTree(nodes, 11)))
        , path(folder.filePath(QStringLiteral("sermon.md")))
    {
        QString error;
        if (!writeFileAtomically(path, contents, &error))
            qFatal("%s", qPrintable(error));
        fingerprint = DiskFingerprint::ofWritten(path, contents);
    }

    QTemporaryDir folder;
    QByteArray contents;
    QString path;
    DiskFingerprint fingerprint;
};

void compare(benchmark::State& state, const SavedSermon& sermon, const DiskFingerprint& fingerprint)
{
    for (auto _ : state) {
        const DiskFingerprint::Comparison comparison = fingerprint.compareWithDisk(sermon.path);
        if (comparison != DiskFingerprint::Comparison::Unchanged)
            state.SkipWithError("the file changed");
        benchmark::DoNotOptimize(comparison);
    }
    state.counters["bytes"] = double(sermon.contents.size());
}

// Before an autosave after a save: the bytes written are compared.
void BM_CompareWithDiskAfterSave(benchmark::State& state)
{
    const SavedSermon sermon(int(state.range(0)));
    compare(state, sermon, sermon.fingerprint);
}

// Before the first autosave after opening: the bytes read are compared.
void BM_CompareWithDiskAfterOpening(benchmark::State& state)
{
    const SavedSermon sermon(int(state.range(0)));
    compare(state, sermon, DiskFingerprint::of(sermon.path, sermon.contents));
}

// Before the first save of text restored after a crash: only the recovery note's hash is known.
void BM_CompareWithDiskFromNote(benchmark::State& state)
{
    const SavedSermon sermon(int(state.range(0)));
    DiskFingerprint note = DiskFingerprint::of(sermon.path, sermon.contents);
    note.contents.clear();
    compare(state, sermon, note);
}

void BM_WriteFileAtomically(benchmark::State& state)
{
    const SavedSermon sermon(int(state.range(0)));
    for (auto _ : state) {
        QString error;
        if (!writeFileAtomically(sermon.path, sermon.contents, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["bytes"] = double(sermon.contents.size());
}

} // namespace

BENCHMARK(BM_CompareWithDiskAfterSave)->Arg(5000)->Arg(50000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareWithDiskAfterOpening)->Arg(5000)->Arg(50000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareWithDiskFromNote)->Arg(5000)->Arg(50000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFileAtomically)->Arg(5000)->Arg(50000)->Arg(300000)->Unit(benchmark::kMillisecond);
