#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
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

// The order of the sort, defined once: a user's sort key is a string of bytes, and users sort
// ascending as their keys compare as unsigned bytes, first to last. The key is the primary
// key's bytes, then the secondary key's:
//  - a text (Name, Alias, Phone, Location) byte by byte up to its NUL, each read as a signed
//    8-bit value with a-z taken as A-Z (stored with the sign bit flipped, so that unsigned
//    order is signed order), the NUL as 0 and nothing after it; a field the record does not
//    hold reads as an empty text;
//  - Priv as a signed number, # Calls unsigned, Last Call as date, then time;
//  - an unknown key code as no bytes, so that it orders every user equal.
inline constexpr std::size_t kMaxSortKeyLength = 72; // two texts of 36 bytes
std::size_t sortKeyLength(const SortSpec& sortSpec);
// Writes the sortKeyLength(sortSpec) bytes of `rec`'s key to `out`.
void writeSortKey(std::uint8_t* out, const UserRecordView& rec, const SortSpec& sortSpec);

// Reorders the records inside the image by their sort keys (stable, ascending or descending,
// equal users keeping their relative order), then rebuilds every entry, marks every entry changed,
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
