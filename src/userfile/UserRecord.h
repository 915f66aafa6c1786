#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zarn {

// One text field: `width` bytes, NUL-terminated inside the field.
struct TextField {
    std::uint16_t offset;
    std::uint16_t width;
};

// One little-endian integer field.
template <typename T> struct IntField { std::uint16_t offset; };

// The date word and time word of a stamp field (layout in Dates.h).
struct PackedStamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    friend bool operator==(const PackedStamp&, const PackedStamp&) = default;
};

struct StampField {
    std::uint16_t offset;
};

// Every field the editor interprets, in offset order, with the name a merge's conflict report
// gives it (as the Edit User dialog labels it, the option bits as the group that holds their
// check boxes; the fields the dialog does not show as the list or the guide calls them): the
// one list of the record's fields. Everything else in a record is carried through untouched.
// TEXT(name, offset, width, label); VALUE and BITS(type, name, offset, label), BITS for a set
// of bits that a merge takes bit by bit; STAMP(name, offset, label).
#define ZARN_USER_RECORD_FIELDS(TEXT, VALUE, BITS, STAMP)                                          \
    TEXT(name, 0, 36, "Name")                                                                      \
    TEXT(location, 36, 36, "Location")                                                             \
    TEXT(alias, 72, 21, "Alias")                                                                   \
    TEXT(phone, 93, 15, "Phone")                                                                   \
    VALUE(std::uint16_t, lastReadPtr, 108, "Lastread slot")                                        \
    TEXT(password, 112, 16, "Password")                                                            \
    VALUE(std::uint16_t, timesCalled, 128, "# Calls")                                              \
    VALUE(std::uint8_t, helpLevel, 130, "Help Lvl")                                                \
    VALUE(std::uint8_t, video, 133, "Video")                                                       \
    VALUE(std::uint8_t, nulls, 134, "Nulls")                                                       \
    BITS(std::uint8_t, bits, 135, "Options")                                                       \
    BITS(std::uint16_t, bits2, 138, "Options")                                                     \
    VALUE(std::int16_t, priv, 140, "Priviledge")                                                   \
    VALUE(std::uint8_t, structLen, 161, "Record length byte")                                      \
    VALUE(std::uint16_t, timeToday, 162, "Time On")                                                \
    BITS(std::uint16_t, flags, 164, "Perm/Del")                                                    \
    VALUE(std::uint8_t, screenWidth, 174, "Screen X")                                              \
    VALUE(std::uint8_t, screenLength, 175, "Screen Y")                                             \
    VALUE(std::uint16_t, credit, 176, "Credit")                                                    \
    VALUE(std::uint16_t, debit, 178, "Debit")                                                      \
    VALUE(std::int16_t, expiryPriv, 180, "Exp. Priv")                                              \
    STAMP(expiryDate, 182, "Expire Date/Mins")                                                     \
    VALUE(std::uint32_t, expiryMinutes, 186, "Expire Date/Mins")                                   \
    BITS(std::uint8_t, expiryFlags, 190, "Expire By/Expiry Action")                                \
    STAMP(lastCall, 192, "Last Call")                                                              \
    BITS(std::uint32_t, keys, 196, "Keys")                                                         \
    VALUE(std::uint8_t, language, 200, "Language")                                                 \
    VALUE(std::int8_t, protocol, 201, "Protocol")                                                  \
    VALUE(std::uint32_t, uploads, 202, "Uploads")                                                  \
    VALUE(std::uint32_t, downloads, 206, "DL")                                                     \
    VALUE(std::uint32_t, downloadsToday, 210, "DL Today")                                          \
    TEXT(lastMsgArea, 214, 10, "Msg Area")                                                         \
    TEXT(lastFileArea, 224, 10, "File Area")                                                       \
    VALUE(std::uint8_t, compressor, 234, "Compressor")                                             \
    VALUE(std::int32_t, extra, 236, "Extra")

// The fields by name: field::name, field::priv, ...
namespace field {
#define ZARN_TEXT_FIELD(name, offset, width, label) inline constexpr TextField name{offset, width};
#define ZARN_INT_FIELD(type, name, offset, label) inline constexpr IntField<type> name{offset};
#define ZARN_STAMP_FIELD(name, offset, label) inline constexpr StampField name{offset};
ZARN_USER_RECORD_FIELDS(ZARN_TEXT_FIELD, ZARN_INT_FIELD, ZARN_INT_FIELD, ZARN_STAMP_FIELD)
#undef ZARN_TEXT_FIELD
#undef ZARN_INT_FIELD
#undef ZARN_STAMP_FIELD
} // namespace field

// Bits of the option fields.
namespace bit {
inline constexpr std::uint8_t hotkeys = 0x01, noChat = 0x02, fsr = 0x04, nerd = 0x08,
                              noUserList = 0x10, tabs = 0x20;
inline constexpr std::uint16_t badLogon = 0x0001, ibmChars = 0x0002, bored = 0x0008, more = 0x0010,
                               usedMax = 0x0040, cls = 0x0080;
inline constexpr std::uint16_t del = 0x0001, perm = 0x0002;
inline constexpr std::uint8_t expireDays = 0x01, expireMinutes = 0x02, expireDemote = 0x04,
                              expireAxe = 0x08;
} // namespace bit

// The largest record the editor interprets; fields end at or before this offset.
inline constexpr std::uint16_t kFullRecordLength = 240;
inline constexpr std::uint16_t kShortRecordLength = 180;

// Typed reading of one record inside the file image. It never touches a byte outside the
// fields it is asked for, and never one outside its own `length` bytes: a field that does not
// lie wholly inside the record reads as zero or empty (180-byte records).
class UserRecordView {
public:
    UserRecordView(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length) {}

    const std::uint8_t* data() const { return m_data; }
    std::size_t length() const { return m_length; }

    bool holds(std::uint16_t offset, std::uint16_t width) const {
        return std::size_t(offset) + width <= m_length;
    }

    // The text up to its NUL, or the whole field when it holds no NUL.
    QByteArray text(TextField f) const { return textView(f).toByteArray(); }
    // The same without a copy; valid while the image is.
    QByteArrayView textView(TextField f) const {
        if (!holds(f.offset, f.width))
            return {};
        const char* p = reinterpret_cast<const char*>(m_data + f.offset);
        return QByteArrayView(p, qsizetype(qstrnlen(p, f.width)));
    }

    template <typename T> T get(IntField<T> f) const {
        if (!holds(f.offset, sizeof(T)))
            return T{};
        using U = std::make_unsigned_t<T>;
        U v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v = U(v | U(U(m_data[f.offset + i]) << (8 * i)));
        return static_cast<T>(v);
    }

    PackedStamp stamp(StampField f) const {
        return {get(IntField<std::uint16_t>{f.offset}),
                get(IntField<std::uint16_t>{std::uint16_t(f.offset + 2)})};
    }

    template <typename T> bool hasBits(IntField<T> f, T mask) const {
        return (get(f) & mask) == mask;
    }

    bool isDeleted() const { return hasBits(field::flags, bit::del); }

private:
    const std::uint8_t* m_data;
    std::size_t m_length;
};

// A record that may also be written, with the same bounds: a write to a field that does not lie
// wholly inside the record is ignored. Like the view it is a handle on the image, cheap to copy.
class UserRecord : public UserRecordView {
public:
    UserRecord(std::uint8_t* data, std::size_t length)
        : UserRecordView(data, length), m_bytes(data) {}

    using UserRecordView::data;
    std::uint8_t* data() { return m_bytes; }

    // Stores at most width - 1 bytes of `value` and a NUL; bytes after the NUL stay as they were.
    void setText(TextField f, QByteArrayView value) {
        if (!holds(f.offset, f.width))
            return;
        const std::size_t n = std::min<std::size_t>(value.size(), f.width - 1u);
        if (n) // an empty view may have no data at all
            std::memcpy(m_bytes + f.offset, value.data(), n);
        m_bytes[f.offset + n] = 0;
    }

    template <typename T, typename V> void set(IntField<T> f, V value) {
        if (!holds(f.offset, sizeof(T)))
            return;
        using U = std::make_unsigned_t<T>;
        const U v = static_cast<U>(static_cast<T>(value));
        for (std::size_t i = 0; i < sizeof(T); ++i)
            m_bytes[f.offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    void setStamp(StampField f, PackedStamp s) {
        set(IntField<std::uint16_t>{f.offset}, s.date);
        set(IntField<std::uint16_t>{std::uint16_t(f.offset + 2)}, s.time);
    }

    // Sets or clears `mask` in an integer field, leaving every other bit as it is.
    template <typename T> void setBits(IntField<T> f, T mask, bool on) {
        const T v = get(f);
        set(f, on ? T(v | mask) : T(v & T(~mask)));
    }

private:
    std::uint8_t* m_bytes;
};

// The record length of a user file image: from byte 161 of the first record, 20 bytes per
// unit, 0 (or a file too short to hold that byte) meaning 180.
std::uint16_t recordLengthOf(QByteArrayView image);

// After records were reordered or dropped: sets byte 161 of the image (`size` bytes) so that
// it gives `recordLength` again, when it no longer does. The board and Append Record leave
// that byte 0 in records after the first, and the length is read from the first record only.
// Only that one byte ever changes; false when it was left as it was.
bool keepRecordLength(std::uint8_t* image, std::size_t size, std::uint16_t recordLength);

} // namespace zarn
