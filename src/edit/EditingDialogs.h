#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "userfile/Dates.h"
#include "userfile/Vocabulary.h"

namespace zarn {

struct EditUserForm;
struct EditUserLists;
struct InactiveCandidate;
struct InactiveRule;
struct SortSpec;

// How the Edit User dialog ended: "Previous" and "Next" store the user as "Save" does and ask
// for the neighbouring user in the list's order.
enum class EditUserEnd { Cancel, Save, Previous, Next };
// Which neighbours the user being edited has in the list's order.
struct EditUserNeighbours {
    bool previous = false;
    bool next = false;
};

// The dialogs of the editing commands, as the commands see them: plain values in, plain
// values out. The editor implements them with real dialogs; tests script them.
class EditingDialogs {
public:
    virtual ~EditingDialogs() = default;

    // Edit User on `form`. After "Save", "Previous" or "Next", the operator's values (and the
    // key set the dialog's "Keys..." left) are in `form`; after "Cancel", `form` is
    // unspecified. "Previous" and "Next" are offered as `neighbours` says. A dialog that checks
    // the expiry date itself keeps itself open on a bad date.
    virtual EditUserEnd editUser(EditUserForm& form, const EditUserLists& lists,
                                 EditUserNeighbours neighbours) = 0;
    // The Keys dialog on `keys`: true after "OK" with the new set in `keys`.
    virtual bool selectKeys(KeySet& keys) = 0;
    // Select User Template over the section header lines: the position of the chosen one.
    // `scope` tells which users it will change ("Applies to 3 selected users.").
    virtual std::optional<std::size_t> selectTemplate(const std::vector<QByteArray>& names,
                                                      const QString& scope) = 0;
    // Select Sort Keys on `sortSpec`: true after "OK" with the choice stored into `sortSpec`.
    virtual bool selectSortKeys(SortSpec& sortSpec) = 0;
    // "Find who?": the text typed (at most 79 characters), or nothing after "Cancel".
    virtual std::optional<QString> askFindText() = 0;
    // Mark Inactive Users on `rule`, counting over `users` the callers each choice would flag:
    // true after "OK" with the choice in `rule`.
    virtual bool markInactive(const std::vector<InactiveCandidate>& users, DayNumber today,
                              InactiveRule& rule) {
        return false;
    }
    // The file for "Export List...", `suggestedName` offered, or nothing after "Cancel".
    virtual std::optional<QString> chooseExportFile(const QString& suggestedName) {
        (void)suggestedName;
        return std::nullopt;
    }
};

} // namespace zarn
