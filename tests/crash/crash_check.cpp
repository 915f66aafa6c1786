// The large crash check: every operation's crash states, many per point; prints the states
// checked per operation and the time taken, and ends with status 1 when any was left torn.
//   crash_check [--torn N] [--cuts N] [--recovery N] [--rounds N] [--seed N] [--dir PATH] [--ops]
//               [operation...]
#include "CrashCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace zarn::crash;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CrashCheck check;
    // Heavier than the defaults of Sampling, which are 4 torn states and 6 cuts per point. Set
    // before the arguments are read, so that options override them.
    check.sampling.tornPerPoint = 200;
    check.sampling.cutsPerPoint = 12;
    check.recoveryStarts = 8;
    check.rounds = 4;
    for (int i = 1; i < argc; ++i) {
        // Takes the next argument as the value and moves i onto it, so that the loop's own step
        // passes it: with "--torn 50" at 1 and 2, the next argument looked at is 3. A missing
        // value, or text that does not begin with a number, counts as 0.
        const auto number = [&] { return i + 1 < argc ? std::strtoll(argv[++i], nullptr, 10) : 0; };
        if (!std::strcmp(argv[i], "--torn"))
            check.sampling.tornPerPoint = int(number());
        else if (!std::strcmp(argv[i], "--cuts"))
            check.sampling.cutsPerPoint = int(number());
        else if (!std::strcmp(argv[i], "--recovery"))
            check.recoveryStarts = int(number());
        else if (!std::strcmp(argv[i], "--rounds"))
            check.rounds = int(number());
        else if (!std::strcmp(argv[i], "--seed"))
            check.sampling.seed = std::uint64_t(number());
        else if (!std::strcmp(argv[i], "--ops"))
            check.printOps = true;
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            check.workDirectory = argv[++i];
        else if (argv[i][0] == '-') {
            // Reached by an unknown option and also by a --dir with nothing after it. The status
            // differs from the 1 that reports torn states.
            std::fprintf(stderr, "usage: %s [--torn N] [--cuts N] [--recovery N] [--rounds N] [--seed N] "
                                 "[--dir PATH] [--ops] [operation...]\n", argv[0]);
            return 64;
        } else
            check.operations << QString::fromLocal8Bit(argv[i]);
    }
    // Times the whole run for the "all" row, whose seconds are therefore not the sum of the rows
    // above it.
    QElapsedTimer timer;
    timer.start();
    const std::vector<OperationFigures> figures = runCrashCheck(check);
    std::int64_t states = 0, torn = 0;
    std::printf("%-22s %12s %10s %8s %9s\n", "operation", "file ops", "states", "torn",
                "seconds");
    for (const OperationFigures& f : figures) {
        // The casts make the arguments match %lld, as std::int64_t is a plain long on some
        // platforms.
        std::printf("%-22s %12lld %10lld %8lld %9.2f\n", qPrintable(f.name),
                    static_cast<long long>(f.operations), static_cast<long long>(f.states),
                    static_cast<long long>(f.torn), f.seconds);
        for (const QString& why : f.faults)
            std::printf("    %s\n", qPrintable(why));
        states += f.states;
        torn += f.torn;
    }
    std::printf("%-22s %12s %10lld %8lld %9.2f\n", "all", "", static_cast<long long>(states),
                static_cast<long long>(torn), double(timer.elapsed()) / 1000.0);
    return torn == 0 ? 0 : 1;
}
