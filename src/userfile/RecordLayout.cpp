/*
 * Cuts a record into parts that leave no byte out. The field table is built at compile time from
 * the shared field list, and recordParts walks it with a cursor, filling each gap with an
 * uninterpreted part. This relies on fields that rise and do not overlap.
 */
#include "userfile/RecordLayout.h"

#include "userfile/UserRecord.h"

namespace zarn {
namespace {

using Kind = RecordPart::Kind;

// Every interpreted field, in offset order.
#define ZARN_TEXT_PART(name, offset, width, label) RecordPart{offset, width, Kind::Value, label},
#define ZARN_VALUE_PART(type, name, offset, label)                                                 \
    RecordPart{offset, std::uint16_t(sizeof(type)), Kind::Value, label},
#define ZARN_BITS_PART(type, name, offset, label)                                                  \
    RecordPart{offset, std::uint16_t(sizeof(type)), Kind::Bits, label},
#define ZARN_STAMP_PART(name, offset, label) RecordPart{offset, 4, Kind::Value, label},
constexpr RecordPart kFields[] = {
    ZARN_USER_RECORD_FIELDS(ZARN_TEXT_PART, ZARN_VALUE_PART, ZARN_BITS_PART, ZARN_STAMP_PART)};
#undef ZARN_TEXT_PART
#undef ZARN_VALUE_PART
#undef ZARN_BITS_PART
#undef ZARN_STAMP_PART

} // namespace

std::vector<RecordPart> recordParts(std::uint16_t recordLength) {
    std::vector<RecordPart> parts;
    std::uint16_t at = 0;
    // Adjacent fields leave no gap, and then no empty part is added.
    const auto bytesUpTo = [&](std::uint16_t end) {
        if (end > at)
            parts.push_back({at, std::uint16_t(end - at), Kind::Value, ""});
        at = end;
    };
    for (const RecordPart& f : kFields) {
        // A field cut off by the record's end is not listed; its bytes inside the record join the
        // uninterpreted tail.
        if (std::uint32_t(f.offset) + f.width > recordLength)
            break; // the fields rise, so none after this one fits either
        bytesUpTo(f.offset);
        parts.push_back(f);
        at = std::uint16_t(f.offset + f.width);
    }
    bytesUpTo(recordLength);
    return parts;
}

} // namespace zarn
