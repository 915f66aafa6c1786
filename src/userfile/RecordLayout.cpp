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

// Every interpreted field, in offset order, named as the Edit User dialog labels it (the
// option bits as the group that holds their check boxes); the fields the dialog does not show
// as the list or the guide calls them.
constexpr RecordPart kFields[] = {
    text(field::name, "Name"),
    text(field::location, "Location"),
    text(field::alias, "Alias"),
    text(field::phone, "Phone"),
    value(field::lastReadPtr, "Lastread slot"),
    text(field::password, "Password"),
    value(field::timesCalled, "# Calls"),
    value(field::helpLevel, "Help Lvl"),
    value(field::video, "Video"),
    value(field::nulls, "Nulls"),
    bitSet(field::bits, "Options"),
    bitSet(field::bits2, "Options"),
    value(field::priv, "Priviledge"),
    value(field::structLen, "Record length byte"),
    value(field::timeToday, "Time On"),
    bitSet(field::flags, "Perm/Del"),
    value(field::screenWidth, "Screen X"),
    value(field::screenLength, "Screen Y"),
    value(field::credit, "Credit"),
    value(field::debit, "Debit"),
    value(field::expiryPriv, "Exp. Priv"),
    stamp(field::expiryDate, "Expire Date/Mins"),
    value(field::expiryMinutes, "Expire Date/Mins"),
    bitSet(field::expiryFlags, "Expire By/Expiry Action"),
    stamp(field::lastCall, "Last Call"),
    bitSet(field::keys, "Keys"),
    value(field::language, "Language"),
    value(field::protocol, "Protocol"),
    value(field::uploads, "Uploads"),
    value(field::downloads, "DL"),
    value(field::downloadsToday, "DL Today"),
    text(field::lastMsgArea, "Msg Area"),
    text(field::lastFileArea, "File Area"),
    value(field::compressor, "Compressor"),
    value(field::extra, "Extra"),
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
