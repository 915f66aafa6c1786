#pragma once

#include <cstdint>
#include <vector>

namespace zarn {

// One part of a user record as a merge sees it: an interpreted field, or a run of bytes the
// editor does not interpret. A record of any length is covered by its parts exactly once,
// from byte 0 to its last byte.
struct RecordPart {
    enum class Kind {
        Value, // a number, text or stamp: taken whole from one side
        Bits,  // a bit set: each bit taken from the side that changed it
    };
    std::uint16_t offset;
    std::uint16_t width;
    Kind kind;
    const char* label; // what a conflict report calls it (the dialog's label); empty for uninterpreted bytes
};

// The parts of a record of `recordLength` bytes, in offset order: every field that lies wholly
// inside it, and the bytes between and after them as parts of their own (a 180-byte record
// ends after the debit; the bytes of a 260-byte record past the last field are one part).
std::vector<RecordPart> recordParts(std::uint16_t recordLength);

} // namespace zarn
