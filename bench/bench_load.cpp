// Loading a full user file against a plain read of the same file into memory: in this process,
// in a fresh process with the list rows made, and the editor's whole start-up to the painted
// list on a 65,535-user board against the same start-up on a 100-user board.
#include "SampleBoard.h"
#include "bench_support.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/UserList.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Board {
    QTemporaryDir dir;
    QString userFile;
    QString small; // a board of 100 users
    Board() {
        zarn::writeSampleBoard(dir.filePath("big"), {65535, 12, 1}, nullptr);
        zarn::writeSampleBoard(dir.filePath("small"), {100, 12, 1}, nullptr);
        userFile = dir.filePath("big/USER.BBS");
        small = dir.filePath("small");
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

void BM_FreshPlainRead(benchmark::State& st) {
    zarn::bench::freshPlainReadLoop(st, board().userFile);
}

// A process that loads the user file and keeps the rows a list view is filled with.
void BM_FreshLoadWithRows(benchmark::State& st) {
    const std::vector<QByteArray> args{"load_process", QFile::encodeName(board().userFile)};
    for (auto _ : st)
        if (zarn::bench::runQuietly(LOAD_PROCESS_PATH, args) != 0)
            st.SkipWithError("load failed");
}

// Resident memory at the painted list, by number of users.
std::map<int, long> g_residentKiB;

// The editor started in the board directory until its list is painted with the users.
void BM_EditorStartup(benchmark::State& st) {
    const int users = int(st.range(0));
    const QString dir = users == 100 ? board().small : board().dir.filePath("big");
    const QString report = board().dir.filePath("resident.txt");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (auto _ : st)
        if (zarn::bench::runQuietly(STARTUP_PROBE_PATH,
                                    {"editor_startup_probe", QFile::encodeName(report)}, dir) != 0)
            st.SkipWithError("the editor did not paint its list");
    QFile f(report);
    if (f.open(QIODevice::ReadOnly))
        g_residentKiB[users] = f.readAll().trimmed().toLong();
}

} // namespace

BENCHMARK(BM_FreshPlainRead)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FreshLoadWithRows)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_EditorStartup)->Arg(100)->Arg(65535)->Unit(benchmark::kMillisecond)->Repetitions(5);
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
        std::printf("load / plain read, in this process = %.2fx (for information)\n", ratio);
    reporter.printRatio("fresh-process load with the list rows vs fresh-process plain read",
                        "BM_FreshLoadWithRows", "BM_FreshPlainRead", "goal: at most 2x");
    const auto& t = reporter.seconds;
    if (t.count("BM_EditorStartup/65535") && t.count("BM_EditorStartup/100") &&
        t.count("BM_FreshPlainRead"))
        std::printf("editor start-up to the painted list, 65535 users: %.4f s / (fresh plain read "
                    "%.4f s + start-up with 100 users %.4f s) = %.2fx (goal: at most 1.5x)\n",
                    t.at("BM_EditorStartup/65535"), t.at("BM_FreshPlainRead"),
                    t.at("BM_EditorStartup/100"),
                    t.at("BM_EditorStartup/65535") /
                        (t.at("BM_FreshPlainRead") + t.at("BM_EditorStartup/100")));
    if (g_residentKiB.count(100) && g_residentKiB.count(65535))
        std::printf("memory at the painted list, 65535 users less 100 users, less the image: "
                    "%.1f MB (goal: under 10 MB)\n",
                    double(g_residentKiB[65535] - g_residentKiB[100]) / 1024.0 -
                        double(QFileInfo(board().userFile).size()) / (1024.0 * 1024.0));
    benchmark::Shutdown();
    return 0;
}
