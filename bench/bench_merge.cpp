// Editing beside a running board, 65,535 users. Save with 10% of the users changed by the
// sysop and 1% changed on disk by the board since the load: the whole save against the save
// without its merge (the same save less the merge step, timed on its own under the same lock).
// And the live list's refresh after the board changed one record, against a plain read.
#include "bench_store_board.h"
#include "bench_support.h"

#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/FileIo.h"
#include "userfile/LiveRefresh.h"
#include "userfile/SaveUsers.h"
#include "userfile/StoreMerge.h"
#include "userfile/UserList.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace zarn;
using namespace zarn::bench;

namespace {

constexpr int kUsers = 65535;

struct Board {
    QTemporaryDir root;
    QuietOperator ui;
    EditorState state;
    QByteArray path;
    std::uint16_t round = 0;

    Board() {
        state.ui = &ui;
        state.settings = writeBenchBoard(root.filePath("board"), kUsers, 0, 0);
        loadUserFile(state);
        path = nativePath(state.settings.userBbs);
    }
    // The sysop changes every tenth user's credit in the list.
    void sysopEdits() {
        ++round;
        for (std::size_t i = 0; i < state.userCount; i += 10) {
            state.record(i).set(field::credit, round);
            state.entries[i].changed = 1;
        }
        state.modified = 1;
    }
    // The board raises the calls of every `step`-th user on disk, from user `first` on.
    void boardWrites(std::size_t first, std::size_t step) {
        const int fd = ::open(path.constData(), O_RDWR);
        const std::size_t length = state.recordLength;
        QByteArray record(qsizetype(length), '\0');
        for (std::size_t i = first; i < state.userCount; i += step) {
            if (::pread(fd, record.data(), length, off_t(i * length)) != ssize_t(length))
                break;
            UserRecord rec(reinterpret_cast<std::uint8_t*>(record.data()), length);
            rec.set(field::timesCalled, rec.get(field::timesCalled) + 1);
            if (::pwrite(fd, record.constData(), length, off_t(i * length)) != ssize_t(length))
                break;
        }
        ::close(fd);
    }
};

void BM_SaveWithMerge(benchmark::State& bs) {
    Board board;
    for (auto _ : bs) {
        bs.PauseTiming();
        board.sysopEdits();
        board.boardWrites(3, 100);
        bs.ResumeTiming();
        if (!saveUserFile(board.state))
            bs.SkipWithError(board.state.lastStore.error.toStdString().c_str());
    }
}

// The merge step of that save alone: read under the lock, compare, merge.
void BM_MergeStepOfSave(benchmark::State& bs) {
    Board board;
    for (auto _ : bs) {
        bs.PauseTiming();
        board.sysopEdits();
        board.boardWrites(3, 100);
        LockedFile file;
        if (!file.open(board.path))
            bs.SkipWithError("open failed");
        bs.ResumeTiming();
        if (!mergeBeforeWrite(board.state, file, board.state.settings.userBbs, "not merged"))
            bs.SkipWithError("merge refused");
        bs.PauseTiming();
        file.close();
        // Keep the list and the file alike for the next round, as the save would.
        if (!saveUserFile(board.state))
            bs.SkipWithError("save failed");
        bs.ResumeTiming();
    }
}

void BM_LiveRefreshAfterOneRecord(benchmark::State& bs) {
    Board board;
    std::size_t user = 0;
    for (auto _ : bs) {
        bs.PauseTiming();
        board.boardWrites(user, std::size_t(kUsers)); // one record
        user = (user + 4099) % kUsers;
        bs.ResumeTiming();
        const DiskMerge merge = refreshFromDisk(board.state, board.state.settings.userBbs);
        if (merge.updated.size() != 1)
            bs.SkipWithError("the change was not taken in");
    }
}

void BM_PlainRead(benchmark::State& bs) {
    Board board;
    plainReadLoop(bs, board.state.settings.userBbs);
}

BENCHMARK(BM_SaveWithMerge)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_MergeStepOfSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_LiveRefreshAfterOneRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double save = reporter.ratio("BM_SaveWithMerge", "BM_MergeStepOfSave");
    if (save > 1)
        std::printf("save with merge vs save without merge: %.2fx (goal <= 2x)\n",
                    save / (save - 1));
    reporter.printRatio("live refresh after one record vs a plain read",
                        "BM_LiveRefreshAfterOneRecord", "BM_PlainRead", "goal <= 2x");
    benchmark::Shutdown();
    return 0;
}
