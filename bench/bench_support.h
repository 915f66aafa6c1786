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

// Writes `text` to the file `name` in the directory `dir` (a macro, a profile) and answers its
// path.
QString writeFileIn(const QString& dir, const char* name, const QByteArray& text);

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

// Times of a piece of work, each paired with a time of its floor (the plain work it cannot do
// without) measured right before it, so that both saw the same machine: on a busy machine the
// median of the paired ratios is steadier than a ratio of two medians taken apart.
class PairedTimes {
public:
    void add(double workSeconds, double floorSeconds);
    bool empty() const { return m_work.empty(); }
    double medianRatio() const;
    double medianWork() const;
    double medianFloor() const;
    double longestWork() const;
    // The time `share` (0.99) of the works took at most.
    double workPercentile(double share) const;
    // "what: median of N paired ratios R x (work W ms, floor F ms; goal at most G x: met)".
    void printRatio(const std::string& what, double goal) const;

private:
    std::vector<double> m_work, m_floor;
};

// Seconds since an arbitrary start, from the steady clock.
double now();

} // namespace zarn::bench
