// The macro host's costs: a ZRN_ query per user against a function that answers a constant; a
// setter per user on a board where nobody is flagged DEL against the same loop of queries; and
// a whole headless run with an empty macro against a plain read of the user file in a fresh
// process.
#include "SampleBoard.h"
#include "bench_support.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "rexx/MacroContext.h"
#include "rexx/MacroRunner.h"
#include "rexx/RexxInterpreter.h"
#include "userfile/UserList.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

struct Board {
    QTemporaryDir dir;
    QString userFile;
    QString queryMacro;
    QString constantMacro;
    QString emptyMacro;
    zarn::EditorState state;
    zarn::EditorState unflagged; // the same board with every DEL flag cleared
    QString setCreditMacro;
    QString queryCreditMacro;

    Board() {
        zarn::writeSampleBoard(dir.path(), {65535, 12, 1}, nullptr);
        userFile = dir.filePath("USER.BBS");
        state.settings.userBbs = userFile;
        zarn::loadUserFile(state);
        queryMacro = write("query.cmd", "do i = 0 to 65534\n  x = ZRN_QueryName(i)\nend\n");
        constantMacro = write("constant.cmd", "do i = 0 to 65534\n  x = BENCH_CONSTANT(i)\nend\n");
        emptyMacro = write("empty.cmd", "");
        setCreditMacro =
            write("setcredit.cmd", "do i = 0 to 65534\n  x = ZRN_SetCredit(i, 100)\nend\n");
        queryCreditMacro =
            write("querycredit.cmd", "do i = 0 to 65534\n  x = ZRN_QueryCredit(i)\nend\n");
        unflagged.settings.userBbs = userFile;
        zarn::loadUserFile(unflagged);
        for (std::size_t i = 0; i < unflagged.userCount; ++i) {
            unflagged.record(i).setBits(zarn::field::flags, zarn::bit::del, false);
            zarn::buildEntry(unflagged, i);
        }
    }
    QString write(const char* name, const QByteArray& text) {
        return zarn::bench::writeFileIn(dir.path(), name, text);
    }
};

Board& board() {
    static Board b;
    return b;
}

int constantAnswer(const zarn::MacroArgs& args, zarn::MacroResult& result) {
    if (args.count() != 1)
        return 1;
    result.set("Constant Name Of A User");
    return 0;
}

void runLoop(benchmark::State& st, const QString& path, zarn::EditorState& state) {
    if (state.userCount != 65535) {
        st.SkipWithError("sample board not loaded");
        return;
    }
    zarn::rexx::registerExtraFunction("BENCH_CONSTANT", constantAnswer);
    zarn::WholeRunContext context(state);
    for (auto _ : st) {
        zarn::MacroRun run;
        const zarn::MacroOutcome outcome = zarn::runMacro(run, context, path);
        if (!outcome.normal())
            st.SkipWithError("macro failed");
    }
    zarn::rexx::deregisterExtraFunction("BENCH_CONSTANT");
}

void BM_ConstantFunctionPerUser(benchmark::State& st) {
    runLoop(st, board().constantMacro, board().state);
}
void BM_QueryNamePerUser(benchmark::State& st) {
    runLoop(st, board().queryMacro, board().state);
}
// Every user's credit set on a board where nobody is flagged: no change may rescan the list.
void BM_SetCreditUnflagged(benchmark::State& st) {
    if (board().unflagged.deletedCount != 0)
        st.SkipWithError("the board still has flagged users");
    runLoop(st, board().setCreditMacro, board().unflagged);
}
void BM_QueryCreditUnflagged(benchmark::State& st) {
    runLoop(st, board().queryCreditMacro, board().unflagged);
}

void BM_FreshPlainRead(benchmark::State& st) {
    zarn::bench::freshPlainReadLoop(st, board().userFile);
}

// fork and exec of zarnpm-run on the sample board: settings, load, area lists, empty macro.
void BM_RunnerEmptyMacro(benchmark::State& st) {
    const std::vector<QByteArray> args{
        "zarnpm-run", "--profile", QFile::encodeName(board().dir.filePath("ZARNPM.INI")),
        QFile::encodeName(board().emptyMacro)};
    for (auto _ : st)
        if (zarn::bench::runQuietly(ZARNPM_RUN_PATH, args) != 0)
            st.SkipWithError("zarnpm-run failed");
}

} // namespace

BENCHMARK(BM_ConstantFunctionPerUser)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_QueryNamePerUser)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SetCreditUnflagged)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_QueryCreditUnflagged)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FreshPlainRead)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RunnerEmptyMacro)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    board();
    zarn::bench::FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("ZRN_QueryName / constant function = %.2fx (goal: at most 1.5x)\n",
                reporter.ratio("BM_QueryNamePerUser", "BM_ConstantFunctionPerUser"));
    reporter.printRatio("ZRN_SetCredit per user, nobody flagged, vs ZRN_QueryCredit per user",
                        "BM_SetCreditUnflagged", "BM_QueryCreditUnflagged", "goal: at most 1.5x");
    reporter.printRatio("zarnpm-run with an empty macro vs a fresh-process plain read",
                        "BM_RunnerEmptyMacro", "BM_FreshPlainRead", "goal: at most 2x");
    benchmark::Shutdown();
    return 0;
}
