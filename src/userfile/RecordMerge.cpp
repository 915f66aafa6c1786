/*
 * Merges two changed versions of a record against their common base, and tells whether two
 * versions are of one user. All three buffers must cover every part, and the conflict indexes mean
 * something only with the same parts list.
 */
#include "userfile/RecordMerge.h"

#include "userfile/UserRecord.h"

#include <cstring>

namespace zarn {

void mergeRecord(const std::vector<RecordPart>& parts, const std::uint8_t* base,
                 std::uint8_t* mine, const std::uint8_t* theirs,
                 std::vector<std::uint16_t>& conflicts) {
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const RecordPart& part = parts[p];
        const std::uint8_t* b = base + part.offset;
        std::uint8_t* m = mine + part.offset;
        const std::uint8_t* t = theirs + part.offset;
        if (std::memcmp(b, t, part.width) == 0)
            continue; // only the sysop may have changed it: mine stands
        if (part.kind == RecordPart::Kind::Bits) {
            // A bit both sides changed has the same value on both: bits never conflict.
            for (std::size_t k = 0; k < part.width; ++k) {
                const std::uint8_t mineChanged = std::uint8_t(m[k] ^ b[k]);
                // Example: base 0101, mine 0111, theirs 0100. mineChanged is 0010, so the result
                // is 0010 | 0100 = 0110, with both changes in it.
                m[k] = std::uint8_t((m[k] & mineChanged) | (t[k] & ~mineChanged));
            }
            continue;
        }
        // Here theirs differs from base. An untouched part of mine takes it; the same change on
        // both sides is no conflict.
        if (std::memcmp(b, m, part.width) == 0)
            std::memcpy(m, t, part.width);
        else if (std::memcmp(m, t, part.width) != 0)
            conflicts.push_back(std::uint16_t(p));
    }
}

bool sameUser(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t recordLength) {
    const UserRecordView ra(a, recordLength);
    const UserRecordView rb(b, recordLength);
    return ra.textView(field::name) == rb.textView(field::name) &&
           ra.get(field::lastReadPtr) == rb.get(field::lastReadPtr);
}

} // namespace zarn
