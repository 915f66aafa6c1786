#pragma once

#include "bench_support.h"
#include "config/Settings.h"
#include "userfile/QuietOperator.h"

#include <QString>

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

} // namespace zarn::bench
