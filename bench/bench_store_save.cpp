// Saving 65,535 changed records: the coalesced writes of Save against one plain write of the
// whole image, and against one write per record.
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

constexpr int kUsers = 65535;

struct LoadedBoard {
    QTemporaryDir root;
    QuietOperator ui;
    EditorState state;
    LoadedBoard() {
        state.ui = &ui;
        state.settings = writeBenchBoard(root.filePath("board"), kUsers, 0, 0);
        loadUserFile(state);
    }
    void changeEveryone() {
        for (UserEntry& e : state.entries)
            e.changed = 1;
        state.modified = 1;
    }
};

void BM_SaveChangedRecords(benchmark::State& bs) {
    LoadedBoard board;
    for (auto _ : bs) {
        bs.PauseTiming();
        board.changeEveryone();
        bs.ResumeTiming();
        if (!writeChangedRecords(board.state, board.state.settings.userBbs))
            bs.SkipWithError("save failed");
    }
}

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
        if (fd < 0 || ::pwrite(fd, image.constData(), size_t(image.size()), 0) != image.size() ||
            ::fdatasync(fd) != 0)
            bs.SkipWithError("write failed");
        ::close(fd);
    }
}

void BM_WriteRecordByRecord(benchmark::State& bs) {
    LoadedBoard board;
    const QByteArray path = nativePath(board.state.settings.userBbs);
    const std::size_t length = board.state.recordLength;
    for (auto _ : bs) {
        const int fd = ::open(path.constData(), O_RDWR);
        for (std::size_t i = 0; i < board.state.userCount; ++i)
            if (::pwrite(fd, board.state.image.constData() + i * length, length,
                         off_t(i * length)) != ssize_t(length))
                bs.SkipWithError("write failed");
        ::close(fd);
    }
}

BENCHMARK(BM_SaveChangedRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveWithBackup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteOfImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteOfImageFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteRecordByRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("save vs one plain write", "BM_SaveChangedRecords", "BM_PlainWriteOfImage",
                        "goal <= 2x");
    reporter.printRatio("save vs one plain write flushed to disk", "BM_SaveChangedRecords",
                        "BM_PlainWriteOfImageFlushed", "for information");
    reporter.printRatio("save with its backup copy vs one plain write", "BM_SaveWithBackup",
                        "BM_PlainWriteOfImage", "for information");
    reporter.printRatio("record by record vs save", "BM_WriteRecordByRecord",
                        "BM_SaveChangedRecords", "for information");
    benchmark::Shutdown();
    return 0;
}
