#pragma once

#include "config/Settings.h"
#include "userfile/QuietOperator.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <map>
#include <string>

namespace zarn::bench {

// A board for the store benchmarks: `users` 240-byte users, user i on lastread slot i, about
// `flaggedPercent` of them flagged DEL (a fixed pseudo-random choice), and `areas` message
// areas, alternately directory and base-file areas, each with a full-size lastread file.
Settings writeBenchBoard(const QString& dir, int users, int flaggedPercent, int areas);

// Makes `to` a byte copy of the board in `from`.
void copyBoard(const QString& from, const QString& to);
// True when both directories hold the same files with the same bytes.
bool sameFiles(const QString& a, const QString& b, std::string* firstDifference);

// Console output as usual, plus the mean real time of every benchmark by name.
class TimingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints "name: a / b = ratio (goal)".
    void printRatio(const std::string& what, const std::string& slow, const std::string& fast,
                    const std::string& goal) const;
};

} // namespace zarn::bench
