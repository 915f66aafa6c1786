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

std::vector<zarn::UserRow> makeRows(int n) {
    std::vector<zarn::UserRow> rows;
    rows.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        zarn::UserRow r;
        r.index = std::uint32_t(i);
        r.texts.name = QStringLiteral("User number %1").arg(i);
        r.texts.alias = QStringLiteral("Alias %1").arg(i);
        r.texts.phone = QStringLiteral("555-0100");
        r.texts.location = QStringLiteral("Somewhere, XY");
        r.texts.priv = QStringLiteral("NORMAL/ABC");
        r.calls = std::uint32_t(i);
        r.lastCallDate = 0x2A35;
        r.lastCallTime = 0x7BFD;
        rows.push_back(std::move(r));
    }
    return rows;
}

void BM_FillRows(benchmark::State& st) {
    zarn::UserListView view;
    view.resize(1000, 600);
    view.show();
    const auto rows = makeRows(int(st.range(0)));
    for (auto _ : st) {
        view.fillRows(rows);
        QCoreApplication::processEvents();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_FillRows)->Arg(100)->Arg(65535)->Unit(benchmark::kMillisecond);

// One page down and a repaint of both panes.
void BM_ScrollAndPaint(benchmark::State& st) {
    zarn::UserListView view;
    view.resize(1000, 600);
    view.show();
    view.fillRows(makeRows(int(st.range(0))));
    QCoreApplication::processEvents();
    QScrollBar* bar = view.rightPane()->verticalScrollBar();
    QPixmap target(view.size());
    for (auto _ : st) {
        bar->setValue(
            bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        view.render(&target);
    }
}
BENCHMARK(BM_ScrollAndPaint)->Arg(100)->Arg(65535)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
