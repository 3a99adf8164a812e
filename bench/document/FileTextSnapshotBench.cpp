#include "document/FileTextSnapshot.h"
#include "document/SermonDocument.h"
#include "support/SermonTrees.h"

#include <benchmark/benchmark.h>

using namespace kestrion;

namespace {

// What a save or a safety copy costs the main thread: taking the text, with one point's words
// as the editor holds them; its bytes are made by the writer (BM_FileTextSnapshotBytes).
void BM_TakeFileTextSnapshot(benchmark::State& state)
{
    SermonDocument document(bench::openedSermonTree(bench::makeWordedSermonTree(static_cast<int>(state.range(0)))));
    const std::vector<SermonNodePtr> nodes = document.root()->allNodes();
    const SermonNode* typing = nodes[nodes.size() / 2].get();
    const MarkdownCodec::ReplacedTexts typed { { typing, typing->text() + QStringLiteral(" and more words") } };
    for (auto _ : state)
        benchmark::DoNotOptimize(FileTextSnapshot::take(document, typed));
    state.counters["nodes"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_TakeFileTextSnapshot)->Arg(5000)->Arg(50000)->Arg(300000)->Unit(benchmark::kMillisecond);

// The writer's side: the bytes with the words being typed, made from a snapshot.
void BM_FileTextSnapshotBytes(benchmark::State& state)
{
    SermonDocument document(bench::openedSermonTree(bench::makeWordedSermonTree(static_cast<int>(state.range(0)))));
    const std::vector<SermonNodePtr> nodes = document.root()->allNodes();
    const SermonNode* typing = nodes[nodes.size() / 2].get();
    const MarkdownCodec::ReplacedTexts typed { { typing, typing->text() + QStringLiteral(" and more words") } };
    for (auto _ : state) {
        state.PauseTiming();
        const std::shared_ptr<const FileTextSnapshot> text = FileTextSnapshot::take(document, typed);
        state.ResumeTiming();
        benchmark::DoNotOptimize(text->wholeContents());
    }
}
BENCHMARK(BM_FileTextSnapshotBytes)->Arg(5000)->Arg(50000)->Arg(300000)->Unit(benchmark::kMillisecond);

// The same bytes made by the document on the thread that holds it, as the main thread did.
void BM_FileBytesFromDocument(benchmark::State& state)
{
    SermonDocument document(bench::openedSermonTree(bench::makeWordedSermonTree(static_cast<int>(state.range(0)))));
    const std::vector<SermonNodePtr> nodes = document.root()->allNodes();
    const SermonNode* typing = nodes[nodes.size() / 2].get();
    const MarkdownCodec::ReplacedTexts typed { { typing, typing->text() + QStringLiteral(" and more words") } };
    for (auto _ : state)
        benchmark::DoNotOptimize(SermonDocument::fileContents(document.snapshot(typed)));
}
BENCHMARK(BM_FileBytesFromDocument)->Arg(5000)->Arg(50000)->Arg(300000)->Unit(benchmark::kMillisecond);

} // namespace
