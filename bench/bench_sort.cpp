// Sorting the user list: the stable sort against the repeated neighbour exchanges it replaces,
// on the same random image; and the two sorts a sysop waits for, on a board of 65,535 users
// whose names all differ: Sort in the editor (the file compared with the list, the users
// sorted, the list view filled again), against its goal of 50 ms, and ZRN_SortUsers in a fresh
// zarnpm-run, against the same run with an empty macro.

#include "SampleBoard.h"
#include "SortReference.h"
#include "app/UserListView.h"
#include "bench_support.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "edit/Sort.h"
#include "userfile/QuietOperator.h"
#include "userfile/StoreMerge.h"
#include "userfile/UserRecord.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace zarn;

namespace {

constexpr std::uint16_t kLength = kFullRecordLength;

// Names with case variants, many duplicates and bytes above 0x7F.
QByteArray randomImage(std::size_t count, std::uint32_t seed) {
    static const char* const stems[] = {"smith",
                                        "jones",
                                        "\x8E"
                                        "berg",
                                        "m\x81ller",
                                        "adams",
                                        "o'brien",
                                        "\x9A"
                                        "nal",
                                        "zed",
                                        "brown",
                                        "garc\xA1"
                                        "a"};
    std::mt19937 rng(seed);
    QByteArray image(qsizetype(count * kLength), '\0');
    for (std::size_t i = 0; i < count; ++i) {
        UserRecord r(reinterpret_cast<std::uint8_t*>(image.data()) + i * kLength, kLength);
        QByteArray name = stems[rng() % std::size(stems)];
        name += ' ';
        name += stems[rng() % std::size(stems)];
        for (char& c : name) {
            if (rng() % 2 && c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        }
        if (rng() % 4 == 0)
            name += QByteArray::number(rng() % 50);
        r.setText(field::name, name);
        r.setText(field::alias, stems[rng() % std::size(stems)]);
        r.set(field::priv, std::int16_t(int(rng() % 14) - 2));
        r.set(field::timesCalled, std::uint16_t(rng() % 1000));
        r.setStamp(field::lastCall, {std::uint16_t(rng()), std::uint16_t(rng())});
        r.set(field::lastReadPtr, std::uint16_t(i));
        // Every record carries the length, so that the user sorted first needs no length byte
        // put in and the image compares byte for byte with the repeated passes.
        r.set(field::structLen, kLength / 20);
    }
    if (count)
        UserRecord(reinterpret_cast<std::uint8_t*>(image.data()), kLength)
            .set(field::structLen, kLength / 20);
    return image;
}

// Every name different, as on a board whose callers all signed up under their real names:
// random syllables for a first and a last name, in mixed case, a repeat drawn again.
std::vector<QByteArray> distinctNames(std::size_t count, std::uint32_t seed) {
    static const char* const syllables[] = {
        "an",  "ber", "cor", "da", "el", "fin", "gar", "ha",   "is",   "jo",  "ka",
        "lin", "mar", "no",  "or", "pe", "qu",  "ro",  "sa",   "ti",   "ul",  "ve",
        "wil", "xa",  "yo",  "ze", "th", "sch", "mc",  "\x81", "\x94", "\xA4"};
    std::mt19937 rng(seed);
    auto word = [&](int parts) {
        QByteArray w;
        for (int k = 0; k < parts; ++k)
            w += syllables[rng() % std::size(syllables)];
        w[0] = char(w[0] >= 'a' && w[0] <= 'z' ? w[0] - 'a' + 'A' : w[0]);
        return w;
    };
    std::vector<QByteArray> names;
    QSet<QByteArray> taken;
    while (names.size() < count) {
        const QByteArray name = word(2 + int(rng() % 2)) + ' ' + word(2 + int(rng() % 3));
        if (!taken.contains(name.toUpper())) {
            taken.insert(name.toUpper());
            names.push_back(name);
        }
    }
    return names;
}

void loadImage(EditorState& state, const QByteArray& image, std::size_t count) {
    state.image = QByteArray(image.constData(), image.size());
    state.recordLength = kLength;
    state.userCount = std::uint16_t(count);
    state.entries.assign(count, UserEntry{});
}

const SortSpec kByNameThenCalls{10, sortkey::calls + sortkey::secondaryOffset, sortkey::name, 1};
const SortSpec kByNameDescending{10, 0, sortkey::name, 0};

QByteArray& referenceResult(const SortSpec& sortSpec) {
    static std::map<std::uint32_t, QByteArray> results;
    return results[sortSpec.ascending];
}

void BM_ReferencePasses20000(benchmark::State& st, SortSpec sortSpec) {
    const QByteArray image = randomImage(20000, 20000);
    for (auto _ : st) {
        st.PauseTiming();
        QByteArray work(image.constData(), image.size());
        st.ResumeTiming();
        test::bubbleSortReference(work, 20000, kLength, sortSpec);
        referenceResult(sortSpec) = work;
    }
}

void BM_StableSort20000(benchmark::State& st, SortSpec sortSpec) {
    const QByteArray image = randomImage(20000, 20000);
    EditorState state;
    for (auto _ : st) {
        st.PauseTiming();
        loadImage(state, image, 20000);
        st.ResumeTiming();
        sortUsersBy(state, sortSpec);
    }
    const QByteArray& expected = referenceResult(sortSpec);
    if (!expected.isEmpty() && state.image != expected) {
        std::fprintf(stderr, "stable sort differs from the repeated passes\n");
        std::exit(1);
    }
}

// Fills a real list view, as the worker does.
class ViewOperator : public QuietOperator {
public:
    explicit ViewOperator(UserListView& view) : m_view(view) {}
    bool hasListView() const override { return true; }
    bool fillRows(UserRows rows) override { return m_view.fillRows(std::move(rows)); }
    void removeAllRows() override { m_view.fillRows({}); }

private:
    UserListView& m_view;
};

// The sample board of 65,535 users with every name made different, and the two macros.
struct Board {
    QTemporaryDir dir;
    QString profile;
    QString sortMacro;
    QString emptyMacro;

    Board() {
        writeSampleBoard(dir.path(), {65535, 12, 1}, nullptr);
        profile = dir.filePath("ZARNPM.INI");
        QFile file(dir.filePath("USER.BBS"));
        file.open(QIODevice::ReadWrite);
        QByteArray image = file.readAll();
        const std::vector<QByteArray> names = distinctNames(65535, 65535);
        for (std::size_t i = 0; i < names.size(); ++i)
            UserRecord(reinterpret_cast<std::uint8_t*>(image.data()) + i * kLength, kLength)
                .setText(field::name, names[i]);
        file.seek(0);
        file.write(image);
        file.close();
        sortMacro = write("sort.cmd", "call ZRN_SortUsers 'ASCENDING', 'NAME'\n");
        emptyMacro = write("empty.cmd", "");
    }
    QString write(const char* name, const QByteArray& text) {
        return zarn::bench::writeFileIn(dir.path(), name, text);
    }
};

// Made after the application and gone before it.
std::unique_ptr<Board> theBoard;

// What Sort does once its dialog is closed: the file compared with the list (the board added
// nobody), the users sorted and the list view filled again and laid out.
void BM_EditorSortDistinctNames(benchmark::State& st) {
    UserListView view;
    view.resize(1000, 600);
    view.show();
    ViewOperator ui(view);
    EditorState state;
    state.ui = &ui;
    state.settings.userBbs = theBoard->dir.filePath("USER.BBS");
    for (auto _ : st) {
        st.PauseTiming();
        loadUserFile(state);
        QCoreApplication::processEvents();
        st.ResumeTiming();
        state.lastStore.clear();
        if (!mergeFileAsItIsNow(state, state.settings.userBbs, QString(), MergeCheck::EveryUser) ||
            !sortUsersBy(state, SortSpec{}))
            st.SkipWithError("the sort failed");
        QCoreApplication::processEvents();
    }
    if (state.userCount != 65535)
        st.SkipWithError("sample board not loaded");
}

// fork and exec of zarnpm-run on the board: settings, load, area lists, then the macro.
void runnerLoop(benchmark::State& st, const QString& macro) {
    const std::vector<QByteArray> args{
        "zarnpm-run", "--profile", QFile::encodeName(theBoard->profile), QFile::encodeName(macro)};
    for (auto _ : st)
        if (bench::runQuietly(ZARNPM_RUN_PATH, args) != 0)
            st.SkipWithError("zarnpm-run failed");
}
void BM_RunnerSortDistinctNames(benchmark::State& st) {
    runnerLoop(st, theBoard->sortMacro);
}
void BM_RunnerEmptyMacro(benchmark::State& st) {
    runnerLoop(st, theBoard->emptyMacro);
}

BENCHMARK_CAPTURE(BM_ReferencePasses20000, ascending, kByNameThenCalls)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StableSort20000, ascending, kByNameThenCalls)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReferencePasses20000, descending, kByNameDescending)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StableSort20000, descending, kByNameDescending)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorSortDistinctNames)->Repetitions(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunnerEmptyMacro)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunnerSortDistinctNames)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    theBoard = std::make_unique<Board>();
    zarn::bench::FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nrepeated passes / stable sort, 20000 users, ascending:  %8.0fx (goal >= 500x)\n",
        reporter.ratio("BM_ReferencePasses20000/ascending", "BM_StableSort20000/ascending"));
    std::printf(
        "repeated passes / stable sort, 20000 users, descending: %8.0fx (goal >= 500x)\n",
        reporter.ratio("BM_ReferencePasses20000/descending", "BM_StableSort20000/descending"));
    const auto editor = reporter.seconds.find("BM_EditorSortDistinctNames");
    if (editor != reporter.seconds.end())
        std::printf(
            "Sort in the editor, 65535 distinct names:              %8.1f ms (goal < 50 ms)\n",
            editor->second * 1000);
    reporter.printRatio("zarnpm-run with ZRN_SortUsers on 65535 distinct names vs an empty macro",
                        "BM_RunnerSortDistinctNames", "BM_RunnerEmptyMacro", "goal: at most 2x");
    benchmark::Shutdown();
    theBoard.reset();
    return 0;
}
