// The user list's filter and heading sort on 65,535 users, each against the plain work it
// cannot do without: one case-insensitive pass of `contains` over the row texts, and a sort of
// the column's texts alone.
#include "SampleBoard.h"
#include "app/UserListProxy.h"
#include "app/UserListView.h"
#include "app/UserTableModel.h"
#include "bench_support.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/QuietOperator.h"

#include <QApplication>
#include <QCollator>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace {

// Fills a real list view from a loaded board, as the worker does.
class ViewOperator : public zarn::QuietOperator {
public:
    explicit ViewOperator(zarn::UserListView& view) : m_view(view) {}
    bool hasListView() const override { return true; }
    bool fillRows(zarn::UserRows rows) override { return m_view.fillRows(std::move(rows)); }

private:
    zarn::UserListView& m_view;
};

constexpr std::array<int, 5> kFilterColumns = {
    zarn::UserTableModel::RealName, zarn::UserTableModel::Alias, zarn::UserTableModel::Phone,
    zarn::UserTableModel::Location, zarn::UserTableModel::Priv};
// Two words of which neither narrows the other: every keystroke looks at every row.
const QString kWords[2] = {QStringLiteral("an"), QStringLiteral("mar")};

struct Board {
    QTemporaryDir dir;
    zarn::UserListView view;
    std::vector<std::array<QString, 5>> texts; // the filter's texts of every row
    std::vector<QString> names;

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
        const zarn::UserTableModel* model = view.model();
        for (int r = 0; r < model->rowCount(); ++r) {
            std::array<QString, 5> row;
            for (std::size_t c = 0; c < kFilterColumns.size(); ++c)
                row[c] = model->index(r, kFilterColumns[c]).data().toString();
            texts.push_back(row);
            names.push_back(row[0]);
        }
    }
};

// Made after the application and gone before it.
std::unique_ptr<Board> theBoard;
Board& board() {
    return *theBoard;
}

QCollator collator() {
    const QLocale system;
    QCollator c(system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                : system);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

void BM_ContainsPass(benchmark::State& st) {
    const auto& texts = board().texts;
    int k = 0;
    for (auto _ : st) {
        const QString& word = kWords[k++ % 2];
        std::size_t hits = 0;
        for (const auto& row : texts)
            hits += std::any_of(row.begin(), row.end(), [&](const QString& t) {
                return t.contains(word, Qt::CaseInsensitive);
            });
        benchmark::DoNotOptimize(hits);
    }
}

// One keystroke in the filter line, the panes laid out again.
void BM_FilterKeystroke(benchmark::State& st) {
    zarn::UserListProxy* proxy = board().view.proxy();
    proxy->setFilterText(kWords[1]); // the folded texts are made once, at the first word
    int k = 0;
    for (auto _ : st) {
        proxy->setFilterText(kWords[k++ % 2]);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(proxy->rowCount());
    }
    proxy->setFilterText(QString());
}

void BM_SortTexts(benchmark::State& st) {
    const QCollator c = collator();
    for (auto _ : st) {
        std::vector<QString> names = board().names;
        std::stable_sort(names.begin(), names.end(),
                         [&](const QString& a, const QString& b) { return c.compare(a, b) < 0; });
        benchmark::DoNotOptimize(names.data());
    }
}

// A click on the "Real Name" heading, the panes laid out again.
void BM_HeadingSort(benchmark::State& st) {
    zarn::UserListProxy* proxy = board().view.proxy();
    int k = 0;
    for (auto _ : st) {
        proxy->sort(zarn::UserTableModel::RealName,
                    k++ % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCoreApplication::processEvents();
    }
    proxy->sort(-1);
}

} // namespace

BENCHMARK(BM_ContainsPass)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SortTexts)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_HeadingSort)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    theBoard = std::make_unique<Board>();
    zarn::bench::FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("filter keystroke / contains pass", "BM_FilterKeystroke", "BM_ContainsPass",
                        "at most 2x");
    reporter.printRatio("heading sort / sorting the texts", "BM_HeadingSort", "BM_SortTexts",
                        "at most 3x");
    benchmark::Shutdown();
    theBoard.reset();
    return 0;
}
