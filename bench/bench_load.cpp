// Loading a full user file against a plain read of the same file into memory.
#include "SampleBoard.h"
#include "userfile/EditorState.h"
#include "userfile/UserList.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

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
    const QByteArray path = QFile::encodeName(board().userFile);
    for (auto _ : st) {
        const int fd = ::open(path.constData(), O_RDONLY);
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, 0, SEEK_SET);
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        benchmark::DoNotOptimize(::read(fd, bytes.data(), size_t(size)));
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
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
        std::vector<zarn::UserRow> rows;
        rows.reserve(state.userCount);
        for (std::size_t i = 0; i < state.userCount; ++i)
            rows.push_back(zarn::userRow(state, i));
        benchmark::DoNotOptimize(rows.data());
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
    struct RatioReporter : benchmark::ConsoleReporter {
        double plain = 0, load = 0;
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            // The fastest repetition of each: the least disturbed by the rest of the machine.
            for (const Run& r : runs) {
                if (r.run_type != Run::RT_Iteration)
                    continue;
                const std::string name = r.benchmark_name();
                double& slot = name.find("PlainRead") != std::string::npos ? plain : load;
                const double t = r.GetAdjustedRealTime();
                slot = slot == 0 ? t : std::min(slot, t);
            }
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.plain > 0)
        std::printf("load / plain read = %.2fx (goal: at most 2x)\n",
                    reporter.load / reporter.plain);
    benchmark::Shutdown();
    return 0;
}
