#pragma once

#include <QString>

#include <cstdint>

namespace zarn {

struct SampleBoardOptions {
    int users = 200; // at most 65535
    int areas = 12;
    std::uint32_t seed = 1;
};

// Writes a sample board into `dir` (created when missing): USER.BBS, AREA.DAT with its
// lastread files, ZARNPM.TPL, ZARNPM.RXD with sample macros and ZARNPM.INI pointing into `dir`.
// The same options give the same bytes. False with `error` set on failure.
bool writeSampleBoard(const QString& dir, const SampleBoardOptions& options, QString* error);

} // namespace zarn
