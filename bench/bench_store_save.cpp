// Saving 65,535 changed records: the coalesced writes of Save against one plain write of the
// whole image, and against one write per record. And Save with every other record changed,
// backup included (backup and journal flushed, the records written in place through one
// mapping and flushed), against copying the file and one plain write, unflushed and flushed.
#include "bench_store_board.h"

#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/FileIo.h"
#include "userfile/Recovery.h"
#include "userfile/SaveUsers.h"
#include "userfile/UserList.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace zarn;
using namespace zarn::bench;

namespace {

constexpr int kUsers = 65535;

// Each benchmark builds its own board before its loop, so none starts from a file that another one
// wrote. `state` points to `ui`, so `ui` is declared first and destroyed later.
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
    // Marks every `step`-th record changed, from record step - 1 on.
    void change(std::size_t step) {
        // A step of 1 marks 0, 1, 2 and so on, one unbroken run; a step of 2 marks 1, 3 and on to
        // 65,533, which is 32,767 records with gaps between them. With a step of 0 the start wraps
        // to the largest std::size_t and nobody is marked.
        for (std::size_t i = step - 1; i < state.entries.size(); i += step)
            state.entries[i].changed = 1;
        state.modified = 1;
    }
    void changeEveryone() { change(1); }
};

// Calls writeChangedRecords directly instead of going through saveUserFile. With every record
// marked, the changes form one run as long as the file.
void BM_SaveChangedRecords(benchmark::State& bs) {
    LoadedBoard board;
    for (auto _ : bs) {
        bs.PauseTiming();
        // The marks are set anew before each save, off the clock, so that each iteration has the
        // full set of records to write.
        board.changeEveryone();
        bs.ResumeTiming();
        if (!writeChangedRecords(board.state, board.state.settings.userBbs))
            bs.SkipWithError("save failed");
    }
}

// The same changes through saveUserFile, so the difference from BM_SaveChangedRecords is the cost
// of what Save does around the record writes.
void BM_SaveWithBackup(benchmark::State& bs) {
    LoadedBoard board;
    for (auto _ : bs) {
        bs.PauseTiming();
        board.changeEveryone();
        bs.ResumeTiming();
        if (!saveUserFile(board.state))
            bs.SkipWithError("save failed");
    }
}

void BM_PlainWriteOfImage(benchmark::State& bs) {
    LoadedBoard board;
    const QByteArray path = nativePath(board.state.settings.userBbs);
    const QByteArray& image = board.state.image;
    for (auto _ : bs) {
        const int fd = ::open(path.constData(), O_RDWR);
        if (fd < 0 || ::pwrite(fd, image.constData(), size_t(image.size()), 0) != image.size())
            bs.SkipWithError("write failed");
        ::close(fd);
    }
}

// The same write on disk: a save flushes what it writes.
void BM_PlainWriteOfImageFlushed(benchmark::State& bs) {
    LoadedBoard board;
    const QByteArray path = nativePath(board.state.settings.userBbs);
    const QByteArray& image = board.state.image;
    for (auto _ : bs) {
        const int fd = ::open(path.constData(), O_RDWR);
        // The conditions run left to right, so fdatasync is reached after a complete write alone.
        // Its time falls inside the loop, which is what sets this apart from the unflushed
        // version.
        if (fd < 0 || ::pwrite(fd, image.constData(), size_t(image.size()), 0) != image.size() ||
            ::fdatasync(fd) != 0)
            bs.SkipWithError("write failed");
        ::close(fd);
    }
}

// One pwrite per record, for every `step`-th record.
void writeRecordByRecord(benchmark::State& bs, std::size_t step) {
    // The changed marks play no part here: records are picked by index, starting at step - 1 as in
    // LoadedBoard::change, so both sides of a comparison cover the same records.
    LoadedBoard board;
    const std::size_t length = board.state.recordLength;
    for (auto _ : bs) {
        const int fd = ::open(board.path.constData(), O_RDWR);
        // Record i starts at byte i * length, in the image and in the file alike. With 240-byte
        // records, record 3 fills bytes 720 to 959.
        for (std::size_t i = step - 1; i < board.state.userCount; i += step)
            if (::pwrite(fd, board.state.image.constData() + i * length, length,
                         off_t(i * length)) != ssize_t(length))
                bs.SkipWithError("write failed");
        ::close(fd);
    }
}

void BM_WriteRecordByRecord(benchmark::State& bs) {
    writeRecordByRecord(bs, 1);
}

void BM_SaveEveryOtherWithBackup(benchmark::State& bs) {
    LoadedBoard board;
    for (auto _ : bs) {
        bs.PauseTiming();
        board.change(2);
        bs.ResumeTiming();
        if (!saveUserFile(board.state))
            bs.SkipWithError(board.state.lastStore.error.toStdString().c_str());
    }
}

// One `flush` value governs both the copy and the write after it, so the backup and the user file
// are treated alike.
void copyAndWrite(benchmark::State& bs, ReplacementFile::Flush flush) {
    LoadedBoard board;
    const QByteArray& image = board.state.image;
    for (auto _ : bs) {
        if (!copyFile(board.path, board.backup, flush).ok)
            bs.SkipWithError("copy failed");
        const int fd = ::open(board.path.constData(), O_RDWR);
        // With Flush::No fdatasync isn't called, and the data may still wait in the page cache
        // when the iteration ends.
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

void BM_EveryOtherRecordOneWriteEach(benchmark::State& bs) {
    writeRecordByRecord(bs, 2);
}

// Wall-clock time is compared because time spent waiting for the disk doesn't show up as CPU time.
BENCHMARK(BM_SaveChangedRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveWithBackup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteOfImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteOfImageFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteRecordByRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveEveryOtherWithBackup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyAndOnePlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyAndOnePlainWriteFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EveryOtherRecordOneWriteEach)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The first named benchmark is divided by the second, so a save of 20 ms against a plain write
    // of 10 ms gives 2, just within the goal. The names must match the registered functions.
    reporter.printRatio("save vs one plain write", "BM_SaveChangedRecords", "BM_PlainWriteOfImage",
                        "goal <= 2x");
    reporter.printRatio("save vs one plain write flushed to disk", "BM_SaveChangedRecords",
                        "BM_PlainWriteOfImageFlushed", "for information");
    reporter.printRatio("save with its backup copy vs one plain write", "BM_SaveWithBackup",
                        "BM_PlainWriteOfImage", "for information");
    // Here the order is turned round: the slow way comes first, so a larger number is better for
    // Save.
    reporter.printRatio("record by record vs save", "BM_WriteRecordByRecord",
                        "BM_SaveChangedRecords", "for information");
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
