// Saving every other of 65,535 records, backup included: Save (backup copy and journal flushed,
// then the records written in place through one mapping and flushed) against copying the file
// and writing the whole image once, both without and with flushing, and against writing the
// changed records one system call each.
#include "bench_store_board.h"

#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/FileIo.h"
#include "userfile/SaveUsers.h"
#include "userfile/UserList.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace zarn;
using namespace zarn::bench;

namespace {

// The largest count a std::uint16_t holds. At 240 bytes a record the image comes to 15,728,400
// bytes.
constexpr int kUsers = 65535;

// Members are destroyed in reverse order, so `ui` must stay declared before `state`, which points
// to it.
struct LoadedBoard {
    QTemporaryDir root;
    QuietOperator ui;
    EditorState state;
    QByteArray path;
    QByteArray backup;
    LoadedBoard() {
        state.ui = &ui;
        state.settings = writeBenchBoard(root.filePath("board"), kUsers, 0, 0);
        loadUserFile(state);
        path = nativePath(state.settings.userBbs);
        backup = nativePath(backupPath(state.settings.userBbs));
    }
    // Starts at record 1 and ends at 65,533, which marks 32,767 records with an unchanged one on
    // either side. No two marked records touch, so neighbouring changes can't be joined into
    // longer writes.
    void changeEveryOther() {
        for (std::size_t i = 1; i < state.entries.size(); i += 2)
            state.entries[i].changed = 1;
        state.modified = 1;
    }
};

void BM_SaveEveryOtherWithBackup(benchmark::State& bs) {
    LoadedBoard board;
    for (auto _ : bs) {
        // Marking walks the whole list, so it stays off the clock.
        bs.PauseTiming();
        board.changeEveryOther();
        bs.ResumeTiming();
        if (!saveUserFile(board.state))
            bs.SkipWithError(board.state.lastStore.error.toStdString().c_str());
    }
}

// `flush` governs both the backup copy and the write that follows, so the two baselines differ in
// nothing but whether the data must reach the disk.
void copyAndWrite(benchmark::State& bs, ReplacementFile::Flush flush) {
    LoadedBoard board;
    const QByteArray& image = board.state.image;
    for (auto _ : bs) {
        if (!copyFile(board.path, board.backup, flush))
            bs.SkipWithError("copy failed");
        const int fd = ::open(board.path.constData(), O_RDWR);
        // A short write counts as a failure, and fdatasync is reached after a complete write with
        // ToDisk alone.
        if (fd < 0 || ::pwrite(fd, image.constData(), size_t(image.size()), 0) != image.size() ||
            (flush == ReplacementFile::Flush::ToDisk && ::fdatasync(fd) != 0))
            bs.SkipWithError("write failed");
        ::close(fd);
    }
}

void BM_CopyAndOnePlainWrite(benchmark::State& bs) {
    copyAndWrite(bs, ReplacementFile::Flush::No);
}

void BM_CopyAndOnePlainWriteFlushed(benchmark::State& bs) {
    copyAndWrite(bs, ReplacementFile::Flush::ToDisk);
}

// Writes the same records that changeEveryOther marks, but picks them by index and makes no backup
// and no flush. Record 3, for example, goes to bytes 720 to 959.
void BM_EveryOtherRecordOneWriteEach(benchmark::State& bs) {
    LoadedBoard board;
    const std::size_t length = board.state.recordLength;
    for (auto _ : bs) {
        const int fd = ::open(board.path.constData(), O_RDWR);
        for (std::size_t i = 1; i < board.state.userCount; i += 2)
            if (::pwrite(fd, board.state.image.constData() + i * length, length,
                         off_t(i * length)) != ssize_t(length))
                bs.SkipWithError("write failed");
        ::close(fd);
    }
}

BENCHMARK(BM_SaveEveryOtherWithBackup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyAndOnePlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyAndOnePlainWriteFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EveryOtherRecordOneWriteEach)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The first named benchmark is divided by the second, so 30 ms against 12 ms gives 2.5. The
    // goals are printed text: the exit status is 0 whatever the ratios.
    reporter.printRatio("scattered save with backup vs copying the file and one plain write",
                        "BM_SaveEveryOtherWithBackup", "BM_CopyAndOnePlainWrite", "goal <= 3x");
    reporter.printRatio("scattered save with backup vs the same copy and write flushed to disk",
                        "BM_SaveEveryOtherWithBackup", "BM_CopyAndOnePlainWriteFlushed",
                        "for information");
    reporter.printRatio("one write per changed record vs scattered save with backup",
                        "BM_EveryOtherRecordOneWriteEach", "BM_SaveEveryOtherWithBackup",
                        "for information");
    benchmark::Shutdown();
    return 0;
}
