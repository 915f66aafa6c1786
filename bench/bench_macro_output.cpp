// A macro that SAYs 200,000 lines of 60 characters: in the editor, until every line is in the
// output window's pane and the window has closed, against zarnpm-run writing them to /dev/null.
#include "SampleBoard.h"
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "bench_support.h"
#include "rexx/MacroOutputDesk.h"
#include "rexx/MacroOutputPane.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// The macro's text and the check of the pane both take their count from here, but the "200,000" in
// the labels that main prints is written out by hand.
constexpr int kLines = 200000;

struct Board {
    QTemporaryDir dir;
    QString macro;

    Board() {
        zarn::writeSampleBoard(dir.path(), {50, 4, 1}, nullptr);
        macro = dir.filePath("say.cmd");
        QFile f(macro);
        f.open(QIODevice::WriteOnly);
        // The text is made once, ahead of the loop, so each of the 200,000 passes costs little
        // beyond its SAY.
        f.write("line = copies('x', 60)\ndo i = 1 to " + QByteArray::number(kLines) +
                "\n  say line\nend\nexit 0\n");
    }
};

// Built on the first call and shared by the benchmarks; the temporary directory goes only at exit,
// after main has returned.
Board& board() {
    static Board b;
    return b;
}

void BM_EditorOutputWindow(benchmark::State& st) {
    Board& b = board();
    QDir::setCurrent(b.dir.path());
    const zarn::StartOptions options = zarn::parseCommandLine({}, b.dir.path(), b.dir.path());
    zarn::MainWindow window(options);
    int kept = 0;
    QObject::connect(&window.macroOutput(), &zarn::MacroOutputDesk::lastOutputKept,
                     [&] { ++kept; });
    window.show();
    // Events must run here for the window to get ready; after 30 s the benchmark goes on
    // regardless.
    const QDeadlineTimer ready(30000);
    while (window.commandStateUpdates() == 0 && !ready.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (auto _ : st) {
        // Read before the command is posted, so that the signal counts however early it comes. A
        // new count alone doesn't end the wait: commands must be unlocked too.
        const int before = kept;
        window.postCommand(zarn::CMD_RUN_MACRO, b.macro);
        // Ends when the window has closed and the editor takes commands again.
        while (kept == before || window.commandsLocked())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::fprintf(stderr, "kept %d updates %d ended %d\n", kept, window.commandStateUpdates(),
                 int(window.workerEnded()));
    window.macroOutput().showLastOutput();
    // Lines count from 0, so the last SAY line is 199,999, and the pane must hold 200,002 in all.
    auto* pane =
        window.macroOutput().lastOutputWindow()->findChild<zarn::MacroOutputPane*>("output");
    // Every line and the outcome line.
    if (!pane || pane->lineCount() != kLines + 2 || pane->line(kLines - 1) != QString(60, u'x'))
        st.SkipWithError("lines missing from the pane");
    // The worker gets up to 30 s of event handling to end before the window is destroyed on
    // return.
    window.close();
    const QDeadlineTimer ends(30000);
    while (!window.workerEnded() && !ends.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Each pass starts a new process, so its start-up is timed here, while the editor's falls outside
// its timed loop.
void runRunner(benchmark::State& st, bool raw) {
    const QByteArray profile = QFile::encodeName(board().dir.filePath("ZARNPM.INI"));
    const QByteArray macro = QFile::encodeName(board().macro);
    std::vector<QByteArray> args = {"zarnpm-run", "--profile", profile, macro};
    // Goes in at index 1, since the first argument is the program's own name.
    if (raw)
        args.insert(args.begin() + 1, "--raw");
    for (auto _ : st) {
        if (zarn::bench::runQuietly(ZARNPM_RUN_PATH, args) != 0)
            st.SkipWithError("zarnpm-run failed");
    }
}

void BM_RunnerToDevNull(benchmark::State& st) {
    runRunner(st, false);
}
void BM_RunnerRawToDevNull(benchmark::State& st) {
    runRunner(st, true);
}

} // namespace

// One iteration per repetition: each of the three runs has a main window of its own.
BENCHMARK(BM_EditorOutputWindow)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);
BENCHMARK(BM_RunnerToDevNull)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);
BENCHMARK(BM_RunnerRawToDevNull)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, which picks the platform plugin; no display
    // is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zarn::initResources();
    benchmark::Initialize(&argc, argv);
    board();
    zarn::bench::FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The benchmarks are looked up by these strings, so renaming a function means changing them
    // too.
    reporter.printRatio("200,000 SAY lines: editor / zarnpm-run to /dev/null",
                        "BM_EditorOutputWindow", "BM_RunnerToDevNull", "goal: at most 3x");
    reporter.printRatio("200,000 SAY lines: editor / zarnpm-run --raw to /dev/null",
                        "BM_EditorOutputWindow", "BM_RunnerRawToDevNull", "goal: at most 3x");
    benchmark::Shutdown();
    return 0;
}
