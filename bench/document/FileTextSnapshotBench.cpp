#include "document/FileTextSnapshot.h"
#include "document/SermonDocument.h"
#include "support/SermonTrees.h"

#include <benchmark/benchmark.h>

using namespace kestrion;

namespace {

// A sermon of count nodes read from its file, one point's words as the editor holds them.
struct TypedSermon {
    explicit TypedSermon(int count)
        : document(bench::openedSermonTree(bench::makeWordedSermonTree(count)))
    {
        const std::vector<SermonNodePtr> nodes = document.root()->allNodes();
        const SermonNode* typing = nodes[nodes.size() / 2].get();
        typed.push_back({ typing, typing->text() + QStringLiteral(" and more words") });
    }

    SermonDocument document;
    MarkdownCodec::ReplacedTexts typed;
};

// What a save or a safety copy costs the main thread: taking the text.
void BM_TakeFileTextSnapshot(benchmark::State& state)
{
    const TypedSermon sermon(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FileTextSnapshot::take(sermon.document, sermon.typed));
}
BENCHMARK(BM_TakeFileTextSnapshot)->Arg(5000)->Arg(50000)->Arg(300000)->Unit(benchmark::kMillisecond);

// The writer's side: the bytes with the words being typed, made from a snapshot.
void BM_FileTextSnapshotBytes(benchmark::State& state)
{
    const TypedSermon sermon(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const std::shared_ptr<const FileTextSnapshot> text = FileTextSnapshot::take(sermon.document, sermon.typed);
        state.ResumeTiming();
        benchmark::DoNotOptimize(text->wholeContents());
    }
}
BENCHMARK(BM_FileTextSnapshotBytes)->Arg(5000)->Arg(50000)->Arg(300000)->Unit(benchmark::kMillisecond);

// The same bytes made by the document itself, as the main thread made them before.
void BM_FileBytesFromDocument(benchmark::State& state)
{
    const TypedSermon sermon(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SermonDocument::fileContents(sermon.document.snapshot(sermon.typed)));
}
BENCHMARK(BM_FileBytesFromDocument)->Arg(5000)->Arg(50000)->Arg(300000)->Unit(benchmark::kMillisecond);

} // namespace
