/*
 * Turns a SortSpec into byte keys and carries out the sort of the user list. sortedOrder sizes its
 * key block with sortKeyLength and fills it with writeSortKey, so the two must agree on every
 * key's length. sortUsersBy has the reordered copy built beside the list and then moves it in.
 * sortUsers puts the idle check, the key dialog, the merge with the file and the plausibility
 * check before that, with lastStore.error deciding whether the sort goes ahead.
 */
#include "edit/Sort.h"

#include "config/Profile.h"
#include "edit/EditingDialogs.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "edit/ReorderedUsers.h"
#include "userfile/BoardActivity.h"
#include "userfile/LongOperation.h"
#include "userfile/RecordCheck.h"
#include "userfile/SaveUsers.h"
#include "userfile/StoreMerge.h"
#include "userfile/UserList.h"
#include "userfile/Vocabulary.h"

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

// The text field a key code sorts by; none for the number keys and unknown codes.
std::optional<TextField> textKeyField(std::uint16_t key) {
    switch (key) {
    case sortkey::name:
        return field::name;
    case sortkey::alias:
        return field::alias;
    case sortkey::phone:
        return field::phone;
    case sortkey::location:
        return field::location;
    default:
        return std::nullopt;
    }
}

// The length of one key's part of the sort key; `key` is a primary code or anything else.
std::size_t keyLength(std::uint16_t key) {
    // Must match what writeKey writes: the secondary key starts this many bytes after the primary
    // one. Last Call takes 4 bytes, a date word and a time word.
    if (const std::optional<TextField> text = textKeyField(key))
        return text->width;
    switch (key) {
    case sortkey::priv:
    case sortkey::calls:
        return 2;
    case sortkey::lastCall:
        return 4;
    default:
        return 0;
    }
}

// High byte first, so that a bytewise comparison orders the numbers: 0x00FF becomes 00 FF and
// comes before 01 00. Returns the position after the word, which lets calls be nested.
std::uint8_t* putWord(std::uint8_t* out, std::uint16_t value) {
    out[0] = std::uint8_t(value >> 8);
    out[1] = std::uint8_t(value);
    return out + 2;
}

// Writes keyLength(key) bytes.
void writeKey(std::uint8_t* out, const UserRecordView& rec, std::uint16_t key) {
    if (const std::optional<TextField> f = textKeyField(key)) {
        std::size_t k = 0;
        if (rec.holds(f->offset, f->width)) {
            const std::uint8_t* text = rec.data() + f->offset;
            // Flipping the top bit makes unsigned order equal signed order: 'a' is folded to 0x41
            // and stored as 0xC1, while byte 0x80, the lowest signed value, is stored as 0. A text
            // that fills the field without a NUL ends the loop at the width and gets no NUL byte.
            for (; k < f->width && text[k] != 0; ++k)
                out[k] = std::uint8_t(std::uint8_t(asciiUpper(char(text[k]))) ^ 0x80u);
        }
        if (k < f->width)
            out[k++] = 0x80; // the NUL
        // Zeros in place of the bytes after the NUL, so leftovers behind the terminator cannot
        // make equal texts differ.
        std::memset(out + k, 0, f->width - k);
        return;
    }
    switch (key) {
    case sortkey::priv:
        // Maps -32768..32767 onto 0..65535 in the same order: -1 becomes 0x7FFF and 0 becomes
        // 0x8000.
        putWord(out, std::uint16_t(std::uint16_t(rec.get(field::priv)) ^ 0x8000u));
        break;
    case sortkey::calls:
        putWord(out, rec.get(field::timesCalled));
        break;
    case sortkey::lastCall: {
        const PackedStamp stamp = rec.stamp(field::lastCall);
        // The date comes first, so the time decides only between stamps of the same day.
        putWord(putWord(out, stamp.date), stamp.time);
        break;
    }
    default:
        break;
    }
}

// The primary and the secondary key as primary codes; 0 for one that is not a known key.
std::uint16_t primaryKey(const SortSpec& sortSpec) {
    // An unknown code becomes 0, for which keyLength answers 0 and writeKey writes nothing.
    return sortSpec.primary >= sortkey::firstPrimary && sortSpec.primary <= sortkey::lastPrimary
               ? sortSpec.primary
               : 0;
}
std::uint16_t secondaryKey(const SortSpec& sortSpec) {
    // Brings a secondary code back to its primary one, so both keys share keyLength and writeKey:
    // 110 - 7 = 103, Priv.
    return sortSpec.secondary >= sortkey::firstSecondary &&
                   sortSpec.secondary <= sortkey::lastSecondary
               ? std::uint16_t(sortSpec.secondary - sortkey::secondaryOffset)
               : 0;
}

} // namespace

QByteArray sortSpecBytes(const SortSpec& sortSpec) {
    QByteArray bytes(kSortSpecBytes, '\0');
    auto put = [&](int at, std::uint32_t v, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char(std::uint8_t(v >> (8 * i)));
    };
    // Written field by field because the stored form has no gaps: `ascending` sits at byte 6,
    // where the struct in memory would normally pad to align it.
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
        // The cast to an unsigned byte comes first; a negative char would otherwise be
        // sign-extended and set all the higher bits.
        for (int i = 0; i < width; ++i)
            v |= std::uint32_t(std::uint8_t(bytes[at + i])) << (8 * i);
        return v;
    };
    SortSpec sortSpec;
    // The codes are taken as they are; primaryKey and secondaryKey sort out unknown ones when the
    // keys are built.
    sortSpec.size = std::uint16_t(get(0, 2));
    sortSpec.secondary = std::uint16_t(get(2, 2));
    sortSpec.primary = std::uint16_t(get(4, 2));
    sortSpec.ascending = get(6, 4);
    return sortSpec;
}

std::optional<std::uint16_t> sortKeyFromWord(QByteArrayView word, bool secondary) {
    for (const KeyWord& k : kKeyWords) {
        // "CALLS" gives 106 as a primary key and 106 + 7 = 113 as a secondary one.
        if (equalsIgnoringCase(k.word, word))
            return std::uint16_t(k.primary + (secondary ? sortkey::secondaryOffset : 0));
    }
    return std::nullopt;
}

std::size_t sortKeyLength(const SortSpec& sortSpec) {
    return keyLength(primaryKey(sortSpec)) + keyLength(secondaryKey(sortSpec));
}

void writeSortKey(std::uint8_t* out, const UserRecordView& rec, const SortSpec& sortSpec) {
    const std::uint16_t primary = primaryKey(sortSpec);
    writeKey(out, rec, primary);
    // `out` needs room for both parts, sortKeyLength(sortSpec) bytes in all.
    writeKey(out + keyLength(primary), rec, secondaryKey(sortSpec));
}

bool sortUsersBy(EditorState& state, const SortSpec& sortSpec) {
    try {
        // The new image and entries are built in `sorted` while the list stays untouched, so
        // running out of memory here leaves nothing to roll back.
        ReorderedUsers sorted = reorderedUsers(state, sortSpec);
        std::vector<std::uint32_t> origin = state.base.reordered(sorted.order);
        // Nothing could fail from here on: the list changes all at once or not at all.
        if (state.ui) {
            // The inverse of `order`: from the user at each new place to the new place of each
            // user. An order of {2, 0, 1} gives places {1, 2, 0}.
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
    // Comes after the new image and entries are in place, since the view is filled from the state.
    fillUserView(state);
    state.modified = 1;
    return true;
}

SortSpec loadSortSpec(const QString& profilePath) {
    const Profile profile(profilePath);
    // A missing entry and one that is not exactly 10 bytes long both end in the defaults.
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

bool refuseImplausibleRecords(EditorState& state) {
    const QString why = implausibleRecords(state.image);
    if (why.isEmpty())
        return false;
    state.lastStore.error = implausibleRecordsText(state.settings.userBbs, why,
                                                   QStringLiteral("the users were not sorted"));
    return true;
}

void sortUsers(EditorState& state, EditingDialogs& dialogs, const QString& profilePath) {
    if (!confirmBoardIdle(state))
        return;
    SortSpec sortSpec = loadSortSpec(profilePath);
    if (!dialogs.selectSortKeys(sortSpec))
        return;
    // Stored before the merge, so the choice is remembered even when the sort is then refused.
    saveSortSpec(profilePath, sortSpec);
    // Lives until the function returns, so it spans the merge, the report and the sort.
    const LongOperationScope busy;
    // The sort starts from the file as it is now, with the callers the board added meanwhile.
    state.lastStore.clear();
    const bool merged =
        mergeFileAsItIsNow(state, state.settings.userBbs,
                           QStringLiteral("the users were not sorted"), MergeCheck::EveryUser);
    // Checks the merged image, the very records about to be sorted; a finding lands in
    // lastStore.error.
    if (merged)
        refuseImplausibleRecords(state);
    showStoreReport(state, QStringLiteral("Zarn/PM - Sort Users"), QString(),
                    !state.lastStore.error.isEmpty());
    // The error was cleared before the merge, so any text here comes from this run, and it stops
    // the sort with the list's order unchanged.
    if (state.lastStore.error.isEmpty())
        sortUsersBy(state, sortSpec);
}

} // namespace zarn
