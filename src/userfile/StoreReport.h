#pragma once

#include <QString>

namespace zarn {

// What the last save, pack or append has to tell beyond succeeding or failing: why it failed,
// whether it refused because another program changed the file, and what the operator should
// know although it succeeded (a backup that could not be made, the board's changes to fields
// the sysop changed too).
struct StoreReport {
    QString error;
    bool fileChanged = false;
    QString warning;
    QString merged; // fields where the sysop's value was kept over the board's

    void clear() { *this = StoreReport{}; }
};

} // namespace zarn
