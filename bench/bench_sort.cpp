// Sorting the user list: the stable sort against the repeated neighbour exchanges it replaces,
// on the same random image, and its growth from 8,192 to 65,535 users.

#include "SortReference.h"
#include "bench_support.h"
#include "edit/EditorState.h"
#include "edit/Sort.h"
#include "userfile/UserRecord.h"

#include <QSet>

#include <cstdio>
#include <cstdlib>
#include <map>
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
QByteArray distinctNameImage(std::size_t count, std::uint32_t seed) {
    static const char* const syllables[] = {"an", "ber", "cor", "da",  "el",  "fin", "gar", "ha",
                                            "is", "jo",  "ka",  "lin", "mar", "no",  "or",  "pe",
                                            "qu", "ro",  "sa",  "ti",  "ul",  "ve",  "wil", "xa",
                                            "yo", "ze",  "th",  "sch", "mc",  "\x81", "\x94", "\xA4"};
    std::mt19937 rng(seed);
    auto word = [&](int parts) {
        QByteArray w;
        for (int k = 0; k < parts; ++k)
            w += syllables[rng() % std::size(syllables)];
        w[0] = char(w[0] >= 'a' && w[0] <= 'z' ? w[0] - 'a' + 'A' : w[0]);
        return w;
    };
    QByteArray image(qsizetype(count * kLength), '\0');
    QSet<QByteArray> taken;
    for (std::size_t i = 0; i < count; ++i) {
        QByteArray name;
        do {
            name = word(2 + int(rng() % 2)) + ' ' + word(2 + int(rng() % 3));
        } while (taken.contains(name.toUpper()));
        taken.insert(name.toUpper());
        UserRecord r(reinterpret_cast<std::uint8_t*>(image.data()) + i * kLength, kLength);
        r.setText(field::name, name);
        r.set(field::timesCalled, std::uint16_t(rng() % 1000));
        r.set(field::lastReadPtr, std::uint16_t(i));
    }
    if (count)
        UserRecord(reinterpret_cast<std::uint8_t*>(image.data()), kLength)
            .set(field::structLen, kLength / 20);
    return image;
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

// The Sort command on `image` of `count` users, from a fresh copy of it each time.
void sortLoop(benchmark::State& st, const QByteArray& image, std::size_t count,
              const SortSpec& sortSpec) {
    EditorState state;
    for (auto _ : st) {
        st.PauseTiming();
        loadImage(state, image, count);
        st.ResumeTiming();
        sortUsersBy(state, sortSpec);
    }
}

void BM_StableSort(benchmark::State& st) {
    const std::size_t count = std::size_t(st.range(0));
    sortLoop(st, randomImage(count, std::uint32_t(count)), count, kByNameThenCalls);
}

// The Sort command on names that are all different: no two users share a key.
void BM_SortDistinctNames(benchmark::State& st) {
    const std::size_t count = std::size_t(st.range(0));
    sortLoop(st, distinctNameImage(count, std::uint32_t(count)), count, kByNameDescending);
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
BENCHMARK(BM_StableSort)->Arg(8192)->Arg(65535)->Repetitions(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortDistinctNames)
    ->Arg(8192)
    ->Arg(65535)
    ->Repetitions(9)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    zarn::bench::FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nrepeated passes / stable sort, 20000 users, ascending:  %8.0fx (goal >= 500x)\n",
        reporter.ratio("BM_ReferencePasses20000/ascending", "BM_StableSort20000/ascending"));
    std::printf(
        "repeated passes / stable sort, 20000 users, descending: %8.0fx (goal >= 500x)\n",
        reporter.ratio("BM_ReferencePasses20000/descending", "BM_StableSort20000/descending"));
    std::printf("stable sort 65535 users / 8192 users:                   %8.2fx (goal <= 10x)\n",
                reporter.ratio("BM_StableSort/65535", "BM_StableSort/8192"));
    std::printf("sort of distinct names, 65535 users / 8192 users:       %8.2fx (goal <= 9x)\n",
                reporter.ratio("BM_SortDistinctNames/65535", "BM_SortDistinctNames/8192"));
    benchmark::Shutdown();
    return 0;
}
