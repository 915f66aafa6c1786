#pragma once

#include "userfile/Dates.h"
#include "userfile/Expiry.h"
#include "userfile/Vocabulary.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace zarn {

class UserRecord;
class UserRecordView;

// The most characters each Edit User field accepts (its record field less the NUL).
namespace formlimit {
inline constexpr int name = 35, alias = 20, location = 35, password = 15, phone = 14;
inline constexpr int privilege = 14, expiryText = 32, areaName = 9;
} // namespace formlimit

// The area name lists the two area spin buttons show.
struct EditUserLists {
    std::vector<QByteArray> msgAreas;
    std::vector<QByteArray> fileAreas;
};

// Everything the Edit User dialog shows, as plain values. Texts are code page 437 bytes, as
// in the record. The dialog is a view of this form; the two transfers below fill it from a
// record and store it back.
struct EditUserForm {
    QByteArray name, alias, location, password, phone;
    QByteArray privilege; // shown text of the "Priviledge" list; empty for a value with no name

    std::uint16_t timeOn = 0;
    std::uint16_t calls = 0;
    std::uint32_t uploads = 0;
    std::uint32_t downloads = 0;
    std::uint32_t downloadsToday = 0;

    ExpiryKind expiryKind = ExpiryKind::None;
    ExpiryAction expiryAction = ExpiryAction::None;
    QByteArray expiryText;      // "Expire Date/Mins": MM/DD/YYYY or a number of minutes
    QByteArray expiryPrivilege; // shown text of "Exp. Priv"

    bool nerd = false, userList = false, hotkeys = false, tabs = false, chatOk = false;
    bool ibmChars = false, more = false, maxEd = false, usedMax = false, clearScreen = false;
    bool perm = false, del = false;

    int msgArea = -1;  // position in EditUserLists::msgAreas; -1 when that list is empty
    int fileArea = -1; // likewise in fileAreas
    int helpLevel = 0; // position in HelpLevelTable
    int video = 0;     // position in VideoModeTable

    std::uint8_t screenWidth = 0, screenLength = 0, nulls = 0;
    std::uint16_t credit = 0, debit = 0;

    KeySet keys = 0; // the working key set, as the Keys dialog leaves it

    // Whether "Expire Date/Mins" and "Exp. Priv" take input, as the dialog's choices leave
    // them.
    bool expiryTextEnabled() const { return expiryKind != ExpiryKind::None; }
    bool expiryPrivilegeEnabled() const { return expiryAction == ExpiryAction::Demote; }

    friend bool operator==(const EditUserForm&, const EditUserForm&) = default;
};

inline constexpr const char* kDateFormatErrorTitle = "Zarn/PM - Date format error";
inline constexpr const char* kDateFormatErrorText = "Expiry date must in the format MM/DD/YYYY.";
// What the "Mins" choice puts into the expiry field.
inline constexpr const char* kBlankExpiryMinutes = "0";

// A valid expiry date text: exactly 10 characters reading as three decimal numbers separated
// by "/" (month, day, year) that name a real date the record can hold (1980 to 2107).
struct ExpiryDateText {
    int month = 0, day = 0, year = 0;
};
std::optional<ExpiryDateText> parseExpiryDate(QByteArrayView text);
// What the "Date" choice puts into the expiry field: the day a year after `today` (12/31/2107
// at the latest), a date Save accepts.
QByteArray defaultExpiryDate(CalendarDate today);

// The form for a record, its user's working key set and the area lists.
EditUserForm recordToDialog(const UserRecordView& rec, KeySet workingKeys,
                            const EditUserLists& lists);

// Stores the form into the record and the working key set (which then also goes into the
// record). False, with the record and the key set untouched, when the kind is Date and the
// expiry text is not a valid date. Sets no modified or changed flag.
bool dialogToRecord(const EditUserForm& form, UserRecord rec, KeySet& workingKeys,
                    const EditUserLists& lists);

} // namespace zarn
