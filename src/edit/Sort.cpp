#include "edit/Sort.h"

#include "config/Profile.h"
#include "edit/EditingDialogs.h"
#include "userfile/EditorState.h"
#include "userfile/UserList.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace zarn {
namespace {

struct KeyWord {
    const char* word;
    std::uint16_t primary;
};

constexpr std::array<KeyWord, 7> kKeyWords = {{
    {"NAME", sortkey::name},
    {"ALIAS", sortkey::alias},
    {"PRIVILEDGE", sortkey::priv},
    {"PHONE", sortkey::phone},
    {"LOCATION", sortkey::location},
    {"CALLS", sortkey::calls},
    {"CALLDATE", sortkey::lastCall},
}};

std::int8_t foldedSigned(std::uint8_t c) {
    if (c >= 'a' && c <= 'z')
        c = std::uint8_t(c - 'a' + 'A');
    return std::int8_t(c);
}

// Byte by byte up to and including the terminating NUL (or the field's end). A field the
// record does not hold reads as an empty text.
int compareText(const UserRecord& a, const UserRecord& b, TextField f) {
    const std::uint8_t* pa = a.holds(f.offset, f.width) ? a.data() + f.offset : nullptr;
    const std::uint8_t* pb = b.holds(f.offset, f.width) ? b.data() + f.offset : nullptr;
    for (std::uint16_t i = 0; i < f.width; ++i) {
        const std::int8_t ca = pa ? foldedSigned(pa[i]) : 0;
        const std::int8_t cb = pb ? foldedSigned(pb[i]) : 0;
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

template <typename T> int compareNumber(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareStamp(PackedStamp a, PackedStamp b) {
    if (a.date != b.date)
        return compareNumber(a.date, b.date);
    return compareNumber(a.time, b.time);
}

// `key` is a primary code, 101 to 107.
int compareByKey(const UserRecord& a, const UserRecord& b, std::uint16_t key) {
    switch (key) {
    case sortkey::name:
        return compareText(a, b, field::name);
    case sortkey::alias:
        return compareText(a, b, field::alias);
    case sortkey::priv:
        return compareNumber(a.get(field::priv), b.get(field::priv));
    case sortkey::phone:
        return compareText(a, b, field::phone);
    case sortkey::location:
        return compareText(a, b, field::location);
    case sortkey::calls:
        return compareNumber(a.get(field::timesCalled), b.get(field::timesCalled));
    case sortkey::lastCall:
        return compareStamp(a.stamp(field::lastCall), b.stamp(field::lastCall));
    default:
        return 0;
    }
}

// Puts record order[i] at position i for every i, moving each record once through one
// record-sized buffer (cycle by cycle). `order` is used up.
void permuteRecords(std::uint8_t* base, std::size_t length, std::vector<std::uint32_t>& order,
                    std::uint8_t* buffer) {
    for (std::uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        std::memcpy(buffer, base + start * length, length);
        std::uint32_t hole = start;
        while (order[hole] != start) {
            const std::uint32_t from = order[hole];
            std::memcpy(base + std::size_t(hole) * length, base + std::size_t(from) * length,
                        length);
            order[hole] = hole;
            hole = from;
        }
        std::memcpy(base + std::size_t(hole) * length, buffer, length);
        order[hole] = hole;
    }
}

// The sort works on a byte key per user, built so that comparing two keys as unsigned bytes
// (memcmp) orders exactly as compareUsers: texts folded a-z to A-Z with the sign bit flipped
// (so signed order becomes unsigned order) and blank after their NUL, numbers big-endian with
// the sign bit of a signed value flipped, stamps as date word then time word. The secondary
// key's bytes follow the primary's, so they decide only between equal primaries. The keys lie
// side by side in one block, which keeps the comparisons in the cache for the largest files.
struct KeyPart {
    std::uint16_t code = 0; // a primary code, or 0 for none
    std::uint16_t width = 0;
};

KeyPart keyPart(std::uint16_t primaryCode) {
    switch (primaryCode) {
    case sortkey::name:
        return {primaryCode, field::name.width};
    case sortkey::alias:
        return {primaryCode, field::alias.width};
    case sortkey::phone:
        return {primaryCode, field::phone.width};
    case sortkey::location:
        return {primaryCode, field::location.width};
    case sortkey::priv:
    case sortkey::calls:
        return {primaryCode, 2};
    case sortkey::lastCall:
        return {primaryCode, 4};
    default:
        return {};
    }
}

void putTextKey(const UserRecord& r, TextField f, std::uint8_t* out) {
    const std::uint8_t* p = r.holds(f.offset, f.width) ? r.data() + f.offset : nullptr;
    std::uint16_t i = 0;
    for (; p && i < f.width && p[i] != 0; ++i)
        out[i] = std::uint8_t(std::uint8_t(foldedSigned(p[i])) ^ 0x80);
    std::memset(out + i, 0x80, f.width - i);
}

void putWord(std::uint16_t v, std::uint8_t* out) {
    out[0] = std::uint8_t(v >> 8);
    out[1] = std::uint8_t(v);
}

void putKey(const UserRecord& r, std::uint16_t code, std::uint8_t* out) {
    switch (code) {
    case sortkey::name:
        return putTextKey(r, field::name, out);
    case sortkey::alias:
        return putTextKey(r, field::alias, out);
    case sortkey::phone:
        return putTextKey(r, field::phone, out);
    case sortkey::location:
        return putTextKey(r, field::location, out);
    case sortkey::priv:
        return putWord(std::uint16_t(std::uint16_t(r.get(field::priv)) ^ 0x8000), out);
    case sortkey::calls:
        return putWord(r.get(field::timesCalled), out);
    case sortkey::lastCall: {
        const PackedStamp s = r.stamp(field::lastCall);
        putWord(s.date, out);
        putWord(s.time, out + 2);
        return;
    }
    default:
        return;
    }
}

// The order of the users as a stable sort by their keys leaves it.
std::vector<std::uint32_t> sortedOrder(const std::uint8_t* base, std::size_t count,
                                       std::size_t length, const SortSpec& spec) {
    KeyPart first, second;
    if (spec.primary >= sortkey::firstPrimary && spec.primary <= sortkey::lastPrimary)
        first = keyPart(spec.primary);
    if (spec.secondary >= sortkey::firstSecondary && spec.secondary <= sortkey::lastSecondary)
        second = keyPart(std::uint16_t(spec.secondary - sortkey::secondaryOffset));
    const std::size_t width = std::size_t(first.width) + second.width;

    // Each user's first eight key bytes as a number, for the common case; the whole key
    // decides the rest.
    struct Item {
        std::uint64_t head;
        std::uint32_t index;
    };
    std::vector<std::uint8_t> keys(count * width + 8, 0);
    std::vector<Item> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        const UserRecord r(const_cast<std::uint8_t*>(base) + i * length, length);
        std::uint8_t* key = keys.data() + i * width;
        putKey(r, first.code, key);
        putKey(r, second.code, key + first.width);
        std::uint64_t head = 0;
        for (std::size_t b = 0; b < 8; ++b)
            head = (head << 8) | (b < width ? key[b] : 0);
        items[i] = {head, std::uint32_t(i)};
    }
    const std::uint8_t* keyBase = keys.data();
    auto less = [&](const Item& x, const Item& y) {
        if (x.head != y.head)
            return x.head < y.head;
        return width > 8 && std::memcmp(keyBase + x.index * width + 8,
                                        keyBase + y.index * width + 8, width - 8) < 0;
    };
    // Stable: equal users never pass each other, exactly as with repeated exchanges of
    // out-of-order neighbours, ascending or descending.
    if (spec.ascending != 0)
        std::stable_sort(items.begin(), items.end(), less);
    else
        std::stable_sort(items.begin(), items.end(),
                         [&](const Item& x, const Item& y) { return less(y, x); });

    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = items[i].index;
    return order;
}

} // namespace

QByteArray sortSpecBytes(const SortSpec& spec) {
    QByteArray bytes(kSortSpecBytes, '\0');
    auto put = [&](int at, std::uint32_t v, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char(std::uint8_t(v >> (8 * i)));
    };
    put(0, spec.size, 2);
    put(2, spec.secondary, 2);
    put(4, spec.primary, 2);
    put(6, spec.ascending, 4);
    return bytes;
}

std::optional<SortSpec> sortSpecFromBytes(QByteArrayView bytes) {
    if (bytes.size() != qsizetype(kSortSpecBytes))
        return std::nullopt;
    auto get = [&](int at, int width) {
        std::uint32_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= std::uint32_t(std::uint8_t(bytes[at + i])) << (8 * i);
        return v;
    };
    SortSpec spec;
    spec.size = std::uint16_t(get(0, 2));
    spec.secondary = std::uint16_t(get(2, 2));
    spec.primary = std::uint16_t(get(4, 2));
    spec.ascending = get(6, 4);
    return spec;
}

std::optional<std::uint16_t> sortKeyFromWord(QByteArrayView word, bool secondary) {
    for (const KeyWord& k : kKeyWords) {
        if (equalsIgnoringCase(k.word, word))
            return std::uint16_t(k.primary + (secondary ? sortkey::secondaryOffset : 0));
    }
    return std::nullopt;
}

int compareUsers(const UserRecord& a, const UserRecord& b, const SortSpec& spec) {
    int result = 0;
    if (spec.primary >= sortkey::firstPrimary && spec.primary <= sortkey::lastPrimary)
        result = compareByKey(a, b, spec.primary);
    if (result != 0 || spec.secondary == 0)
        return result;
    if (spec.secondary >= sortkey::firstSecondary && spec.secondary <= sortkey::lastSecondary)
        return compareByKey(a, b, std::uint16_t(spec.secondary - sortkey::secondaryOffset));
    return 0;
}

bool sortUsersBy(EditorState& state, const SortSpec& spec) {
    const std::size_t count = state.userCount;
    const std::size_t length = state.recordLength;
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(std::max<std::size_t>(length, 1));
        std::uint8_t* base = reinterpret_cast<std::uint8_t*>(state.image.data());
        std::vector<std::uint32_t> order = sortedOrder(base, count, length, spec);
        if (state.ui)
            state.ui->removeAllRows();
        permuteRecords(base, length, order, buffer.data());
    } catch (const std::bad_alloc&) {
        return false;
    }

    state.anyDeleted = 0;
    for (std::size_t i = 0; i < count; ++i) {
        buildEntry(state, i);
        state.entries[i].changed = 1;
    }
    fillUserView(state);
    state.modified = 1;
    return true;
}

SortSpec loadSortSpec(const QString& profilePath) {
    const Profile profile(profilePath);
    if (const auto bytes = profile.bytes(QLatin1String(kSortDataKey))) {
        if (const auto spec = sortSpecFromBytes(*bytes))
            return *spec;
    }
    return SortSpec{};
}

bool saveSortSpec(const QString& profilePath, const SortSpec& spec) {
    Profile profile(profilePath);
    return profile.setBytes(QLatin1String(kSortDataKey), sortSpecBytes(spec));
}

void sortUsers(EditorState& state, EditingDialogs& dialogs, const QString& profilePath) {
    SortSpec spec = loadSortSpec(profilePath);
    if (!dialogs.selectSortKeys(spec))
        return;
    saveSortSpec(profilePath, spec);
    sortUsersBy(state, spec);
}

} // namespace zarn
