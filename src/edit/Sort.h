#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace zarn {

struct EditorState;
class EditingDialogs;
class UserRecordView;

// The codes of the sort keys; they are also the ids of the Sort Keys dialog's radio buttons.
namespace sortkey {
inline constexpr std::uint16_t name = 101, alias = 102, priv = 103, phone = 104, location = 105,
                               calls = 106, lastCall = 107;
// A secondary key's code is its primary code plus this.
inline constexpr std::uint16_t secondaryOffset = 7;
inline constexpr std::uint16_t firstPrimary = name, lastPrimary = lastCall;
inline constexpr std::uint16_t firstSecondary = name + secondaryOffset,
                               lastSecondary = lastCall + secondaryOffset;
} // namespace sortkey

// What to sort by. Stored in the profile as its 10 little-endian bytes (sortSpecBytes).
struct SortSpec {
    std::uint16_t size = 10;
    std::uint16_t secondary = 0; // 108 to 114, or 0 for none
    std::uint16_t primary = sortkey::name;
    std::uint32_t ascending = 1; // nonzero ascending, 0 descending

    friend bool operator==(const SortSpec&, const SortSpec&) = default;
};

inline constexpr std::size_t kSortSpecBytes = 10;
inline constexpr const char* kSortDataKey = "SortData";

QByteArray sortSpecBytes(const SortSpec& sortSpec);
// Nothing unless `bytes` is exactly 10 bytes long.
std::optional<SortSpec> sortSpecFromBytes(QByteArrayView bytes);

// The primary code (101 to 107) or secondary code (108 to 114) of a macro's key word ("NAME",
// "ALIAS", "PRIVILEDGE", "PHONE", "LOCATION", "CALLS", "CALLDATE"), compared whole and
// ignoring case; nothing for any other word.
std::optional<std::uint16_t> sortKeyFromWord(QByteArrayView word, bool secondary);

// Negative, 0 or positive as a sorts before, with or after b in ascending order. Texts compare
// byte by byte as signed 8-bit values with a-z taken as A-Z; privileges as signed numbers,
// calls unsigned, last calls chronologically. An unknown key code compares everything equal.
int compareUsers(const UserRecordView& a, const UserRecordView& b, const SortSpec& sortSpec);

// Reorders the records inside the image by `sortSpec` (stable, ascending or descending, equal
// users keeping their relative order), then rebuilds every entry, marks every entry changed,
// refills the list view and sets `modified`. No dialog, no profile, no activity check.
// False, with nothing changed, when the working memory for the sort cannot be had.
bool sortUsersBy(EditorState& state, const SortSpec& sortSpec);
// Before a sort: when the list's records do not read as the board's records
// (implausibleRecords), puts the reason in lastStore.error and answers true.
bool refuseImplausibleRecords(EditorState& state);

// The sort keys remembered in the profile, or the defaults (Name, ascending) when the profile
// or its "SortData" entry cannot be read.
SortSpec loadSortSpec(const QString& profilePath);
// False when the profile could not be written.
bool saveSortSpec(const QString& profilePath, const SortSpec& sortSpec);

// The Sort command: the activity check, the Sort Keys dialog on the remembered keys, the
// choice stored back in the profile, then sortUsersBy with the wait pointer shown.
void sortUsers(EditorState& state, EditingDialogs& dialogs, const QString& profilePath);

} // namespace zarn
