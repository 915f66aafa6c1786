// The user list with 65,535 users against one with 100: filling the rows, and painting and
// scrolling a screenful, which should cost the same whatever the number of users.
#include "app/UserListView.h"
#include "app/UserTableModel.h"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

zarn::UserRows makeRows(int n) {
    zarn::UserRows rows;
    rows.reserve(std::size_t(n), std::size_t(n) * 40);
    for (int i = 0; i < n; ++i) {
        zarn::UserRow r;
        r.index = std::uint32_t(i);
        r.priv = 2;
        r.keys = 0x7;
        // Narrowed to 16 bits; with 65,535 users the largest value is 65,534, which still fits.
        r.calls = std::uint16_t(i);
        r.lastCallDate = 0x2A35;
        r.lastCallTime = 0x7BFD;
        const QByteArray name = "User number " + QByteArray::number(i);
        const QByteArray alias = "Alias " + QByteArray::number(i);
        rows.append(r, {name, alias, "555-0100", "Somewhere, XY"});
    }
    return rows;
}

void BM_FillRows(benchmark::State& st) {
    zarn::UserListView view;
    view.resize(1000, 600);
    view.show();
    const auto rows = makeRows(int(st.range(0)));
    for (auto _ : st) {
        // Hands over a fresh copy each time so that `rows` can serve the next iteration; the copy
        // is part of the measured time.
        view.fillRows(zarn::UserRows(rows));
        // Runs the events the fill has posted within the same iteration, rather than letting them
        // pile up.
        QCoreApplication::processEvents();
    }
    // Iterations times rows, so the report also shows rows per second, comparable between both
    // sizes.
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_FillRows)->Arg(100)->Arg(65535)->Unit(benchmark::kMillisecond);

// One page down and a repaint of both panes.
void BM_ScrollAndPaint(benchmark::State& st) {
    zarn::UserListView view;
    view.resize(1000, 600);
    view.show();
    // Filled before the loop, so only scrolling and painting are timed.
    view.fillRows(makeRows(int(st.range(0))));
    QCoreApplication::processEvents();
    QScrollBar* bar = view.rightPane()->verticalScrollBar();
    QPixmap target(view.size());
    for (auto _ : st) {
        // Returns to the top when a full page no longer fits: with a maximum of 100 and a page of
        // 40 the values run 0, 40, 80, 0.
        bar->setValue(
            bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        view.render(&target);
    }
}
BENCHMARK(BM_ScrollAndPaint)->Arg(100)->Arg(65535)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is constructed, which is when Qt chooses its platform
    // plugin; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
