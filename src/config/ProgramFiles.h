#pragma once

#include <QString>

namespace zarn {

// The directory of the program's own files: the profile ZARNPM.INI and the files named without
// a path (ZARNPM.TPL, ZARNPM.RXD, REXX.ERR).
//
// Normally the directory current at start, so that a board's directory keeps its own settings.
// A program started from a desktop menu runs in the home directory: there, unless the home
// directory holds a ZARNPM.INI of its own, the files live in `configHome`/zarnpm, where
// `configHome` is $XDG_CONFIG_HOME or, when that is unset, empty or not absolute,
// `homeDirectory`/.config.
QString programFilesDirectory(const QString& startDirectory, const QString& homeDirectory,
                              const QString& configHome);
// The same for this process: its home directory and its XDG_CONFIG_HOME.
QString programFilesDirectory(const QString& startDirectory);

// The directory of what the program keeps for itself between runs (a save's journal when the
// board's directory refuses it): `stateHome`/zarnpm, where `stateHome` is $XDG_STATE_HOME or,
// when that is unset, empty or not absolute, `homeDirectory`/.local/state.
QString stateDirectory(const QString& homeDirectory, const QString& stateHome);
// The same for this process.
QString stateDirectory();

// Creates the directory when it is missing, so that the profile and REXX.ERR can be written
// there; false when it cannot be created.
bool ensureProgramFilesDirectory(const QString& directory);

} // namespace zarn
