#pragma once

#include "DiskModel.h"
#include "RecordingCalls.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zarn::crash {

// What a crash check covers and how closely.
struct CrashCheck {
    Sampling sampling;
    FlushDrop drop;          // applies to every operation recorded
    int recoveryStarts = 6;  // crash states of each operation whose recovery is itself cut short
    int rounds = 1;          // each operation again on another board, edited elsewhere
    QStringList operations;  // by name; every one when empty
    QByteArray workDirectory; // where the board is made; the system's temporary directory if empty
    bool printOps = false;    // lists each operation's file operations on standard output
};

// The figures of one operation.
struct OperationFigures {
    QString name;
    std::int64_t operations = 0; // file operations recorded (over every start, for recovery)
    std::int64_t states = 0;     // distinct crash states recovered and checked
    std::int64_t torn = 0;       // of them not whole after recovery
    QStringList faults;          // the first few, described
    double seconds = 0;
};

// The operations checked: saves (a few records, many, every one), sort and save, Pack & Save
// with its lastread fix-up, Append Record, and the recovery of their crash states.
QStringList crashOperationNames();

// Records each operation on a small board, makes its crash states and runs the program's
// recovery on each, then checks that the user file, its lastread files and USER.BAK are whole:
// each as before the operation or as after it, the lastread files on the same side as the user
// file, and USER.BAK the file before the save if the save is in place.
std::vector<OperationFigures> runCrashCheck(const CrashCheck& check);

} // namespace zarn::crash
