// Keeping the unsaved changes after a command, 65,535 users: the command changed one user of
// 300 with unsaved changes, or one of all of them (after a sort), against the floor of that
// work, one flushed append of such a change to a file beside it. Besides the append, keeping
// reads every user's entry to find the users that changed, and compares the records of those
// with unsaved changes with what the file holds of them.
#include "bench_store_board.h"
#include "bench_support.h"

#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/FileIo.h"
#include "userfile/KeptChangesFile.h"
#include "userfile/UserList.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace zarn;
using namespace zarn::bench;

namespace {

constexpr int kUsers = 65535;
constexpr std::size_t kFew = 300;

struct Board {
    QTemporaryDir root;
    QuietOperator ui;
    EditorState state;
    QByteArray userFile;
    KeptChangesFile kept{QFile::encodeName(root.filePath("ZARNPM-BENCH.UNS"))};
    std::uint16_t round = 0;
    std::size_t next = 0;

    Board() {
        state.ui = &ui;
        state.settings = writeBenchBoard(root.filePath("board"), kUsers, 0, 0);
        loadUserFile(state);
        userFile = resolvedPath(nativePath(state.settings.userBbs));
    }
    // A command that changes one user's credit, one of `spread` users spread over the file
    // in turn.
    void changeOne(std::size_t spread = kFew) {
        const std::size_t i = ((next++ % spread) * 7919) % state.userCount;
        state.record(i).set(field::credit, ++round);
        refreshEntry(state, i);
    }
    void changeEveryone() {
        for (std::size_t i = 0; i < state.userCount; ++i)
            state.entries[i].changed = 1;
        state.modified = 1;
    }
};

void keepAfterEachChange(benchmark::State& bs, Board& board) {
    if (!board.kept.update(board.state, board.userFile))
        bs.SkipWithError(board.kept.errorString().toStdString().c_str());
    for (auto _ : bs) {
        board.changeOne();
        if (!board.kept.update(board.state, board.userFile))
            bs.SkipWithError(board.kept.errorString().toStdString().c_str());
    }
    bs.counters["file_kB"] = double(board.kept.size()) / 1024;
}

void BM_KeepOneChangeAmongFew(benchmark::State& bs) {
    Board board;
    for (std::size_t k = 0; k < kFew; ++k)
        board.changeOne();
    keepAfterEachChange(bs, board);
}

void BM_KeepOneChangeAmongEveryUser(benchmark::State& bs) {
    Board board;
    board.changeEveryone();
    keepAfterEachChange(bs, board);
}

// What an append of one change costs at least: some bytes written and flushed to disk.
void BM_FlushedAppendOfOneChange(benchmark::State& bs) {
    QTemporaryDir root;
    const QByteArray path = QFile::encodeName(root.filePath("append"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const QByteArray bytes(32, 'x');
    for (auto _ : bs)
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() ||
            ::fdatasync(fd) != 0)
            bs.SkipWithError("write failed");
    ::close(fd);
}

BENCHMARK(BM_KeepOneChangeAmongFew)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeepOneChangeAmongEveryUser)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlushedAppendOfOneChange)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("keeping one change among 300 vs one flushed append",
                        "BM_KeepOneChangeAmongFew", "BM_FlushedAppendOfOneChange", "goal <= 3x");
    reporter.printRatio("keeping one change among 65,535 vs one flushed append",
                        "BM_KeepOneChangeAmongEveryUser", "BM_FlushedAppendOfOneChange",
                        "for information");
    benchmark::Shutdown();
    return 0;
}
