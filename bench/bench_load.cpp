// Loading a full user file against a plain read of the same file into memory.
#include "SampleBoard.h"
#include "bench_support.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/UserList.h"

#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Board {
    QTemporaryDir dir;
    QString userFile;
    Board() {
        zarn::writeSampleBoard(dir.path(), {65535, 0, 1}, nullptr);
        userFile = dir.filePath("USER.BBS");
    }
};

Board& board() {
    static Board b;
    return b;
}

void BM_PlainRead(benchmark::State& st) {
    zarn::bench::plainReadLoop(st, board().userFile);
}

// Image, entries, labels and marks; no list view attached.
void BM_LoadUserFile(benchmark::State& st) {
    zarn::EditorState state;
    state.settings.userBbs = board().userFile;
    for (auto _ : st) {
        zarn::loadUserFile(state);
        if (state.userCount != 65535)
            st.SkipWithError("load failed");
        benchmark::DoNotOptimize(state.entries.data());
    }
}

// The rows a list view is filled with after every load (for information).
void BM_MakeRows(benchmark::State& st) {
    zarn::EditorState state;
    state.settings.userBbs = board().userFile;
    zarn::loadUserFile(state);
    for (auto _ : st) {
        zarn::UserRows rows;
        rows.reserve(state.userCount, std::size_t(state.userCount) * 40);
        for (std::size_t i = 0; i < state.userCount; ++i)
            zarn::appendUserRow(rows, state, i);
        benchmark::DoNotOptimize(rows.size());
    }
}

} // namespace

BENCHMARK(BM_MakeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LoadUserFile)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    board();
    // Report the ratio of the two as well as their times.
    zarn::bench::FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const double ratio = reporter.ratio("BM_LoadUserFile", "BM_PlainRead"); ratio > 0)
        std::printf("load / plain read = %.2fx (goal: at most 2x)\n", ratio);
    benchmark::Shutdown();
    return 0;
}
