#pragma once

#include "userfile/RecordLayout.h"

#include <cstdint>
#include <vector>

namespace zarn {

// Three-way merge of one record, part by part (RecordLayout.h): a part the sysop changed
// (`mine` differs from `base`) keeps the sysop's value, every other part takes `theirs`, the
// record as another program left it. A bit set is merged bit by bit, so both sides' changes to
// different bits survive. The result is written over `mine`; the indexes into `parts` of the
// parts both sides changed to different values (where the sysop's value was kept) are appended
// to `conflicts`.
void mergeRecord(const std::vector<RecordPart>& parts, const std::uint8_t* base,
                 std::uint8_t* mine, const std::uint8_t* theirs,
                 std::vector<std::uint16_t>& conflicts);

// Whether two versions of a record belong to the same user: equal name and lastread slot.
bool sameUser(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t recordLength);

} // namespace zarn
