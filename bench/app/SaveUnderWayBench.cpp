#include "mindmap/MindMapCanvas.h"
#include "platform/FileWriter.h"
#include "support/OpenSermon.h"
#include "support/Typing.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

using namespace kestrion;

namespace {

// A key into a point of a long sermon on the map, to the frame painted, with no save (0) and
// while a save of the sermon is under way (1): the writer stands for a slow stick, each write
// taking a tenth of a second more than the disk does, and a new save is asked whenever the last
// has landed. Asking is not measured (BM_TakeFileTextSnapshot is what it costs), only the keys
// while the writer works and the landings among them.
void BM_KeyWhileSaving(benchmark::State& state)
{
    const bool isSaving = state.range(1) == 1;
    bench::OpenSermon sermon(bench::makeWordedSermonTree(static_cast<int>(state.range(0))));
    // Only the saves asked here.
    sermon.manager.setAutosaveDelay(std::chrono::hours(1), std::chrono::hours(1));
    sermon.manager.setFileWriter([](const QString& path, const QByteArray& contents, QString* error) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return writeFileAtomically(path, contents, error);
    });
    const std::vector<SermonNodePtr> nodes = sermon.document->document().root()->allNodes();
    const QUuid edited = nodes[nodes.size() / 2]->id();
    sermon.canvas->centreOnPoint(sermon.canvas->cachedLayouts().value(edited).origin);
    sermon.canvas->beginEditingNode(edited, false);
    bench::Typist typist(bench::editorTextView(sermon.canvas->nodeEditor()));
    QCoreApplication::processEvents();
    long long saves = 0;
    for (auto _ : state) {
        if (isSaving && sermon.manager.waitForWrites(std::chrono::milliseconds(0))) {
            state.PauseTiming();
            sermon.manager.save(*sermon.document);
            ++saves;
            state.ResumeTiming();
        }
        typist.keystroke();
    }
    sermon.manager.waitForWrites(std::chrono::seconds(30));
    state.counters["saves"] = static_cast<double>(saves);
}
BENCHMARK(BM_KeyWhileSaving)
    ->ArgNames({ "nodes", "saving" })
    ->ArgsProduct({ { 5000, 50000, 300000 }, { 0, 1 } })
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0);

} // namespace
