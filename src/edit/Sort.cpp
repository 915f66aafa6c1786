#include "edit/Sort.h"

#include "config/Profile.h"
#include "edit/EditingDialogs.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "edit/ReorderedUsers.h"
#include "edit/SortOrder.h"
#include "userfile/BoardActivity.h"
#include "userfile/LongOperation.h"
#include "userfile/SaveUsers.h"
#include "userfile/StoreMerge.h"
#include "userfile/UserList.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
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

// Byte by byte up to and including the terminating NUL (or the field's end). A field the
// record does not hold reads as an empty text.
int compareText(const UserRecordView& a, const UserRecordView& b, TextField f) {
    const std::uint8_t* pa = a.holds(f.offset, f.width) ? a.data() + f.offset : nullptr;
    const std::uint8_t* pb = b.holds(f.offset, f.width) ? b.data() + f.offset : nullptr;
    for (std::uint16_t i = 0; i < f.width; ++i) {
        const std::int8_t ca = pa ? foldedSortByte(pa[i]) : 0;
        const std::int8_t cb = pb ? foldedSortByte(pb[i]) : 0;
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
int compareByKey(const UserRecordView& a, const UserRecordView& b, std::uint16_t key) {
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

} // namespace

QByteArray sortSpecBytes(const SortSpec& sortSpec) {
    QByteArray bytes(kSortSpecBytes, '\0');
    auto put = [&](int at, std::uint32_t v, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char(std::uint8_t(v >> (8 * i)));
    };
    put(0, sortSpec.size, 2);
    put(2, sortSpec.secondary, 2);
    put(4, sortSpec.primary, 2);
    put(6, sortSpec.ascending, 4);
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
    SortSpec sortSpec;
    sortSpec.size = std::uint16_t(get(0, 2));
    sortSpec.secondary = std::uint16_t(get(2, 2));
    sortSpec.primary = std::uint16_t(get(4, 2));
    sortSpec.ascending = get(6, 4);
    return sortSpec;
}

std::optional<std::uint16_t> sortKeyFromWord(QByteArrayView word, bool secondary) {
    for (const KeyWord& k : kKeyWords) {
        if (equalsIgnoringCase(k.word, word))
            return std::uint16_t(k.primary + (secondary ? sortkey::secondaryOffset : 0));
    }
    return std::nullopt;
}

int compareUsers(const UserRecordView& a, const UserRecordView& b, const SortSpec& sortSpec) {
    int result = 0;
    if (sortSpec.primary >= sortkey::firstPrimary && sortSpec.primary <= sortkey::lastPrimary)
        result = compareByKey(a, b, sortSpec.primary);
    if (result != 0 || sortSpec.secondary == 0)
        return result;
    if (sortSpec.secondary >= sortkey::firstSecondary &&
        sortSpec.secondary <= sortkey::lastSecondary)
        return compareByKey(a, b, std::uint16_t(sortSpec.secondary - sortkey::secondaryOffset));
    return 0;
}

bool sortUsersBy(EditorState& state, const SortSpec& sortSpec) {
    try {
        ReorderedUsers sorted = reorderedUsers(state, sortSpec);
        std::vector<std::uint32_t> origin = state.base.reordered(sorted.order);
        // Nothing could fail from here on: the list changes all at once or not at all.
        if (state.ui) {
            std::vector<std::int32_t> places(sorted.order.size(), -1);
            for (std::size_t i = 0; i < sorted.order.size(); ++i)
                places[sorted.order[i]] = std::int32_t(i);
            state.ui->usersMoved(places);
            state.ui->removeAllRows();
        }
        state.image = std::move(sorted.image);
        state.entries = std::move(sorted.entries);
        state.setDeletedCount(sorted.marked);
        state.base.origin = std::move(origin);
        // The user now first may be one whose length byte is 0: the file must keep reading
        // with the same record length.
        keepRecordLength(reinterpret_cast<std::uint8_t*>(state.image.data()),
                         std::size_t(state.image.size()), state.recordLength);
    } catch (const std::bad_alloc&) {
        return false;
    }
    state.history.clear(); // the steps name users by their old places
    fillUserView(state);
    state.modified = 1;
    return true;
}

SortSpec loadSortSpec(const QString& profilePath) {
    const Profile profile(profilePath);
    if (const auto bytes = profile.bytes(QLatin1String(kSortDataKey))) {
        if (const auto sortSpec = sortSpecFromBytes(*bytes))
            return *sortSpec;
    }
    return SortSpec{};
}

bool saveSortSpec(const QString& profilePath, const SortSpec& sortSpec) {
    Profile profile(profilePath);
    return profile.setBytes(QLatin1String(kSortDataKey), sortSpecBytes(sortSpec));
}

void sortUsers(EditorState& state, EditingDialogs& dialogs, const QString& profilePath) {
    if (!confirmBoardIdle(state))
        return;
    SortSpec sortSpec = loadSortSpec(profilePath);
    if (!dialogs.selectSortKeys(sortSpec))
        return;
    saveSortSpec(profilePath, sortSpec);
    const LongOperationScope busy;
    // The sort starts from the file as it is now, with the callers the board added meanwhile.
    state.lastStore.clear();
    const bool merged =
        mergeFileAsItIsNow(state, state.settings.userBbs,
                           QStringLiteral("the users were not sorted"), MergeCheck::EveryUser);
    showStoreReport(state, QStringLiteral("Zarn/PM - Sort Users"), QString(), !merged);
    if (merged)
        sortUsersBy(state, sortSpec);
}

} // namespace zarn
