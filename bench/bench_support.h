#pragma once

#include <benchmark/benchmark.h>

#include <QString>

#include <map>
#include <string>
#include <vector>

#include <QByteArray>

namespace zarn::bench {

// Runs `program` with `args` (the program's name first) in `workDirectory` (when given), its
// standard output and error going to /dev/null, and waits for it: its exit status, or -1 when
// it did not exit normally.
int runQuietly(const char* program, const std::vector<QByteArray>& args,
               const QString& workDirectory = {});

// Opens, sizes and reads the whole file once per iteration: the plain read a load is set against.
void plainReadLoop(benchmark::State& st, const QString& path);

// Fork and exec of the plain read of `path` in a process of its own, once per iteration: the
// fresh-process read a fresh process's load is set against.
void freshPlainReadLoop(benchmark::State& st, const QString& path);

// Prints the runs and keeps the fastest repetition of each for the ratios: on a busy machine
// the minimum is the steadiest measure of what the work itself costs.
class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    // Seconds per iteration, by benchmark name and arguments ("BM_Sort/8192"), runs that failed
    // left out.
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override;
    // slow / fast, or 0 when either has no time.
    double ratio(const std::string& slow, const std::string& fast) const;
    // Prints "what: slow a s / fast b s = ratio (goal)"; nothing when either has no time.
    void printRatio(const std::string& what, const std::string& slow, const std::string& fast,
                    const std::string& goal) const;
};

} // namespace zarn::bench
