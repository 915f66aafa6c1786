// The user list's filter and heading sort on 65,535 users, each paired with its floor measured
// right before it in the same run:
// - a filter keystroke (the first after the rows are filled anew included) against a memmem
//   pass of the same word over the rows' folded texts;
// - a heading click against a stable sort of the names by collation keys made beforehand, and
//   the click that reverses the order on its own (at most 2 ms);
// - Export List, made on a worker thread as the editor's worker makes it, against writing the
//   same bytes through QSaveFile; meanwhile the GUI thread answers the worker's call for the
//   rows and its events, and the longest it spends in one call is taken.
// The work of a keystroke or click is what runs on the GUI thread before it returns to its
// event loop: the filter or order, the layout change and the views' answer to it. The repaint
// of the screenful that follows costs the same whatever the number of users (bench_user_list):
// it is left out of the ratios, and the work and its repaint together are the longest the GUI
// thread is kept from its events. A click right after
// a fill, whose ranks are still being made on other threads, is timed until the rows are in
// order, beside the longest the GUI thread spent in one call meanwhile.
#include "SampleBoard.h"
#include "ScriptedDialogs.h"
#include "app/GuiThread.h"
#include "app/UserListProxy.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "bench_support.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "edit/ExportList.h"
#include "userfile/QuietOperator.h"

#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QLineEdit>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>

namespace {

using zarn::UserTableModel;
using zarn::bench::now;
using zarn::bench::PairedTimes;

// Fills a real list view from a loaded board, as the worker does.
class ViewOperator : public zarn::QuietOperator {
public:
    explicit ViewOperator(zarn::UserListView& view) : m_view(view) {}
    bool hasListView() const override { return true; }
    bool fillRows(zarn::UserRows rows) override { return m_view.fillRows(std::move(rows)); }

private:
    zarn::UserListView& m_view;
};

// Two words of which neither narrows the other: every keystroke looks at every row.
const QString kWords[2] = {QStringLiteral("an"), QStringLiteral("mar")};

struct Board {
    QTemporaryDir dir;
    zarn::UserListView view;
    zarn::UserRows rows; // as the worker made them, for filling the view anew
    std::vector<QCollatorSortKey> nameKeys;

    Board() {
        zarn::writeSampleBoard(dir.path(), {65535, 0, 1}, nullptr);
        view.resize(1000, 600);
        view.show();
        ViewOperator ui(view);
        zarn::EditorState state;
        state.ui = &ui;
        state.settings.userBbs = dir.filePath("USER.BBS");
        zarn::loadUserFile(state);
        QCoreApplication::processEvents();
        rows = view.model()->rows();
        QCollator collator(zarn::collationLocale());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (int r = 0; r < view.model()->rowCount(); ++r)
            nameKeys.push_back(
                collator.sortKey(view.model()->cellText(r, UserTableModel::RealName)));
    }

    zarn::UserListProxy* proxy() { return view.proxy(); }
    void refill() {
        view.fillRows(zarn::UserRows(rows));
        QCoreApplication::processEvents();
    }
    void waitForRanks(int column) {
        while (!proxy()->ranksReady(column))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// Made after the application and gone before it.
std::unique_ptr<Board> theBoard;
Board& board() {
    return *theBoard;
}

PairedTimes keystrokes, firstKeystrokes, clicks, reverseClicks, firstClicks, exports;
// Keystrokes and clicks with their repaint, each paired with the work alone.
PairedTimes withRepaint;
double longestGuiCall = 0;

// Runs `work` as the GUI thread would for a keystroke or click, then lets the views repaint:
// answers the time of the work alone.
template <typename F> double onGuiThread(F work) {
    const double start = now();
    work();
    const double worked = now();
    QCoreApplication::processEvents();
    withRepaint.add(now() - start, worked - start);
    longestGuiCall = std::max(longestGuiCall, now() - start);
    return worked - start;
}

// The floor of a keystroke: each row's folded texts searched for the word once.
double memmemPass(const QString& word) {
    const QByteArray needle = word.toCaseFolded().toUtf8();
    const zarn::UserRows& rows = board().rows;
    const double start = now();
    std::size_t hits = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const QByteArrayView text = rows.filterText(r);
        hits += ::memmem(text.data(), std::size_t(text.size()), needle.constData(),
                         std::size_t(needle.size())) != nullptr;
    }
    benchmark::DoNotOptimize(hits);
    return now() - start;
}

// One keystroke in the filter line.
double keystroke(const QString& text) {
    return onGuiThread([&] { board().view.filterLine()->setText(text); });
}

// The floor of a heading click: a stable sort of the rows by their names' ready keys.
double sortByReadyKeys() {
    const auto& keys = board().nameKeys;
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    const double start = now();
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
    });
    benchmark::DoNotOptimize(order.data());
    return now() - start;
}

double click(int column) {
    return onGuiThread([&] { board().proxy()->sortByHeading(column); });
}

void BM_FilterKeystroke(benchmark::State& st) {
    keystroke(kWords[1]);
    int k = 0;
    for (auto _ : st) {
        const QString& word = kWords[k++ % 2];
        const double floor = memmemPass(word);
        const double work = keystroke(word);
        keystrokes.add(work, floor);
        st.SetIterationTime(work);
    }
    keystroke(QString());
}

// The first keystroke after the rows were filled anew (a load, sort, pack or revert).
void BM_FirstKeystrokeAfterFill(benchmark::State& st) {
    for (auto _ : st) {
        keystroke(QString());
        board().refill();
        const double floor = memmemPass(kWords[0]);
        const double work = keystroke(kWords[0]);
        firstKeystrokes.add(work, floor);
        st.SetIterationTime(work);
    }
    keystroke(QString());
}

// Clicks on the headings of two columns in turn: each orders the rows anew.
void BM_HeadingClick(benchmark::State& st) {
    board().waitForRanks(UserTableModel::RealName);
    board().waitForRanks(UserTableModel::Location);
    int k = 0;
    for (auto _ : st) {
        const double floor = sortByReadyKeys();
        const double work = click(k++ % 2 ? UserTableModel::Location : UserTableModel::RealName);
        clicks.add(work, floor);
        st.SetIterationTime(work);
    }
    board().proxy()->sort(-1);
}

// Clicks on the same heading: each reverses the order.
void BM_ReverseClick(benchmark::State& st) {
    board().waitForRanks(UserTableModel::RealName);
    click(UserTableModel::RealName);
    for (auto _ : st) {
        const double floor = sortByReadyKeys();
        const double work = click(UserTableModel::RealName);
        reverseClicks.add(work, floor);
        st.SetIterationTime(work);
    }
    board().proxy()->sort(-1);
}

// A click as soon as the rows are filled anew, timed until the rows are in order.
void BM_FirstClickAfterFill(benchmark::State& st) {
    for (auto _ : st) {
        board().refill();
        const double start = now();
        double call = now();
        board().proxy()->sortByHeading(UserTableModel::RealName);
        double longest = now() - call;
        while (board().proxy()->sortColumn() != UserTableModel::RealName) {
            call = now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, now() - call);
        }
        const double work = now() - start;
        firstClicks.add(work, sortByReadyKeys());
        longestGuiCall = std::max(longestGuiCall, longest);
        st.SetIterationTime(work);
    }
    board().proxy()->sort(-1);
}

// The worker's operator for Export List: the rows from the view, through the GUI thread.
class ExportOperator : public zarn::QuietOperator {
public:
    explicit ExportOperator(zarn::UserListView& view) : m_view(view) {}
    std::optional<zarn::ShownRows> shownRows() override {
        return zarn::callOnGuiThread(&m_view, [this] { return std::optional(m_view.shownRows()); });
    }

private:
    zarn::UserListView& m_view;
};

// The floor of an export: the same bytes written through QSaveFile.
double saveFileWrite(const QString& path, const QByteArray& bytes) {
    const double start = now();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return now() - start;
}

void BM_ExportList(benchmark::State& st) {
    // The rankings the fills before started are done: they would take the threads the export
    // makes its parts on.
    for (int c = 0; c < UserTableModel::ColumnCount; ++c)
        board().waitForRanks(c);
    ExportOperator ui(board().view);
    zarn::test::ScriptedDialogs dialogs;
    dialogs.exportPath = board().dir.filePath("export.csv");
    zarn::EditorState state;
    state.ui = &ui;
    state.settings.userBbs = board().dir.filePath("USER.BBS");
    const QString floorPath = board().dir.filePath("floor.csv");
    QByteArray bytes;
    for (auto _ : st) {
        const double floor = bytes.isEmpty() ? 0 : saveFileWrite(floorPath, bytes);
        const double start = now();
        std::atomic<bool> done{false};
        std::thread worker([&] {
            zarn::exportUserList(state, dialogs);
            done = true;
        });
        while (!done) {
            const double call = now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longestGuiCall = std::max(longestGuiCall, now() - call);
        }
        worker.join();
        const double work = now() - start;
        if (bytes.isEmpty()) {
            QFile written(*dialogs.exportPath);
            written.open(QIODevice::ReadOnly);
            bytes = written.readAll();
        } else {
            exports.add(work, floor);
        }
        st.SetIterationTime(work);
    }
}

} // namespace

BENCHMARK(BM_FilterKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FirstKeystrokeAfterFill)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5);
BENCHMARK(BM_HeadingClick)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ReverseClick)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FirstClickAfterFill)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5);

BENCHMARK(BM_ExportList)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    theBoard = std::make_unique<Board>();
    benchmark::RunSpecifiedBenchmarks();
    keystrokes.printRatio("filter keystroke / memmem pass over the folded texts", 1.5);
    firstKeystrokes.printRatio("first keystroke after a fill / memmem pass", 1.5);
    clicks.printRatio("heading click / stable sort by ready keys", 1.5);
    std::printf("reverse click: median %.3f ms, longest %.3f ms (goal at most 2 ms: %s)\n",
                reverseClicks.medianWork() * 1e3, reverseClicks.longestWork() * 1e3,
                reverseClicks.medianWork() <= 0.002 ? "met" : "NOT met");
    exports.printRatio("Export List / the same bytes through QSaveFile", 2.0);
    std::printf("click right after a fill, until the rows are ordered (the GUI thread free "
                "meanwhile): median %.3f ms; stable sort by ready keys %.3f ms\n",
                firstClicks.medianWork() * 1e3, firstClicks.medianFloor() * 1e3);
    std::printf("keystrokes and clicks with the repaint that follows: median %.3f ms, 99%% within "
                "%.3f ms, longest %.3f ms\n",
                withRepaint.medianWork() * 1e3, withRepaint.workPercentile(0.99) * 1e3,
                withRepaint.longestWork() * 1e3);
    std::printf("longest the GUI thread was kept from its events (work and repaint): %.3f ms "
                "(goal at most 16 ms: %s)\n",
                longestGuiCall * 1e3, longestGuiCall <= 0.016 ? "met" : "NOT met");
    benchmark::Shutdown();
    theBoard.reset();
    return 0;
}
