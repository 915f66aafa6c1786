#include "userfile/RecordLayout.h"

#include "userfile/UserRecord.h"

namespace zarn {
namespace {

using Kind = RecordPart::Kind;

template <typename T> constexpr RecordPart value(IntField<T> f, const char* label) {
    return {f.offset, std::uint16_t(sizeof(T)), Kind::Value, label};
}
template <typename T> constexpr RecordPart bitSet(IntField<T> f, const char* label) {
    return {f.offset, std::uint16_t(sizeof(T)), Kind::Bits, label};
}
constexpr RecordPart text(TextField f, const char* label) {
    return {f.offset, f.width, Kind::Value, label};
}
constexpr RecordPart stamp(StampField f, const char* label) {
    return {f.offset, 4, Kind::Value, label};
}

// Every interpreted field, in offset order.
constexpr RecordPart kFields[] = {
    text(field::name, "name"),
    text(field::location, "location"),
    text(field::alias, "alias"),
    text(field::phone, "phone"),
    value(field::lastReadPtr, "lastread slot"),
    text(field::password, "password"),
    value(field::timesCalled, "calls"),
    value(field::helpLevel, "help level"),
    value(field::video, "video"),
    value(field::nulls, "nulls"),
    bitSet(field::bits, "options"),
    bitSet(field::bits2, "more options"),
    value(field::priv, "privilege"),
    value(field::structLen, "record length byte"),
    value(field::timeToday, "time on today"),
    bitSet(field::flags, "flags"),
    value(field::screenWidth, "screen width"),
    value(field::screenLength, "screen length"),
    value(field::credit, "credit"),
    value(field::debit, "debit"),
    value(field::expiryPriv, "expiry privilege"),
    stamp(field::expiryDate, "expiry date"),
    value(field::expiryMinutes, "expiry minutes"),
    bitSet(field::expiryFlags, "expiry"),
    stamp(field::lastCall, "last call"),
    bitSet(field::keys, "keys"),
    value(field::language, "language"),
    value(field::protocol, "protocol"),
    value(field::uploads, "uploads"),
    value(field::downloads, "downloads"),
    value(field::downloadsToday, "downloads today"),
    text(field::lastMsgArea, "last message area"),
    text(field::lastFileArea, "last file area"),
    value(field::compressor, "compressor"),
    value(field::extra, "extra"),
};

} // namespace

std::vector<RecordPart> recordParts(std::uint16_t recordLength) {
    std::vector<RecordPart> parts;
    std::uint16_t at = 0;
    const auto bytesUpTo = [&](std::uint16_t end) {
        if (end > at)
            parts.push_back({at, std::uint16_t(end - at), Kind::Value, ""});
        at = end;
    };
    for (const RecordPart& f : kFields) {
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
