// The macro host's costs: a ZRN_ query per user against a function that answers a constant,
// and a whole headless run with an empty macro against a plain read of the user file.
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

#include <unistd.h>

namespace {

struct Board {
    QTemporaryDir dir;
    QString userFile;
    QString queryMacro;
    QString constantMacro;
    QString emptyMacro;
    zarn::EditorState state;

    Board() {
        zarn::writeSampleBoard(dir.path(), {65535, 12, 1}, nullptr);
        userFile = dir.filePath("USER.BBS");
        state.settings.userBbs = userFile;
        zarn::loadUserFile(state);
        queryMacro = write("query.cmd", "do i = 0 to 65534\n  x = ZRN_QueryName(i)\nend\n");
        constantMacro = write("constant.cmd", "do i = 0 to 65534\n  x = BENCH_CONSTANT(i)\nend\n");
        emptyMacro = write("empty.cmd", "");
    }
    QString write(const char* name, const QByteArray& text) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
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

void runLoop(benchmark::State& st, const QString& path) {
    Board& b = board();
    if (b.state.userCount != 65535) {
        st.SkipWithError("sample board not loaded");
        return;
    }
    zarn::rexx::registerExtraFunction("BENCH_CONSTANT", constantAnswer);
    zarn::WholeRunContext context(b.state);
    for (auto _ : st) {
        zarn::MacroRun run;
        const zarn::MacroOutcome outcome = zarn::runMacro(run, context, path);
        if (!outcome.normal())
            st.SkipWithError("macro failed");
    }
    zarn::rexx::deregisterExtraFunction("BENCH_CONSTANT");
}

void BM_ConstantFunctionPerUser(benchmark::State& st) {
    runLoop(st, board().constantMacro);
}
void BM_QueryNamePerUser(benchmark::State& st) {
    runLoop(st, board().queryMacro);
}

void BM_PlainRead(benchmark::State& st) {
    zarn::bench::plainReadLoop(st, board().userFile);
}

// fork and exec of zarnpm-run on the sample board: settings, load, area lists, empty macro.
void BM_RunnerEmptyMacro(benchmark::State& st) {
    const QByteArray profile = QFile::encodeName(board().dir.filePath("ZARNPM.INI"));
    const QByteArray macro = QFile::encodeName(board().emptyMacro);
    for (auto _ : st) {
        if (zarn::bench::runQuietly(ZARNPM_RUN_PATH, {"zarnpm-run", "--profile", profile, macro}) !=
            0)
            st.SkipWithError("zarnpm-run failed");
    }
}

} // namespace

BENCHMARK(BM_ConstantFunctionPerUser)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_QueryNamePerUser)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RunnerEmptyMacro)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    board();
    zarn::bench::FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("ZRN_QueryName / constant function = %.2fx (goal: at most 1.5x)\n",
                reporter.ratio("BM_QueryNamePerUser", "BM_ConstantFunctionPerUser"));
    std::printf("zarnpm-run with an empty macro / plain read = %.1fx\n",
                reporter.ratio("BM_RunnerEmptyMacro", "BM_PlainRead"));
    benchmark::Shutdown();
    return 0;
}
