#pragma once

#include "userfile/Dates.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zarn {

struct UserFile;
class EditingDialogs;

// Which callers "Mark Inactive Users" flags for deletion: those whose last call lies before a
// cutoff day. Users marked Perm are always kept, and so, when asked, are the users at or above
// a privilege.
struct InactiveRule {
    enum class Cutoff { DaysAgo, BeforeDate };
    Cutoff cutoff = Cutoff::DaysAgo;
    int days = 365;      // DaysAgo: last call more than this many days before today
    CalendarDate before; // BeforeDate: last call before this day
    std::optional<std::int16_t> keepFromPriv;

    // The first day whose callers are kept.
    DayNumber cutoffDay(DayNumber today) const;
};

// What the rule looks at of one user: small enough to hand a whole board to the dialog, which
// counts the users its choices would flag without reading the user file.
struct InactiveCandidate {
    DayNumber lastCall = 0; // 0: the last-call stamp holds no real date (the user never called)
    std::int16_t priv = 0;
    bool exempt = false; // marked Perm, or flagged for deletion already
};

std::vector<InactiveCandidate> inactiveCandidates(UserFile& state);
// A user without a real last-call date is never taken for inactive.
bool isInactive(const InactiveCandidate& user, const InactiveRule& rule, DayNumber today);
std::size_t countInactive(const std::vector<InactiveCandidate>& users, const InactiveRule& rule,
                          DayNumber today);

// Sets the DEL flag of every user the rule takes, marks them changed and redraws their rows,
// as one change that can be undone. Nothing else of the records changes. Answers how many
// users were flagged.
// `flagged`, when given, receives the users flagged.
std::size_t markInactiveUsers(UserFile& state, const InactiveRule& rule,
                              std::vector<std::uint32_t>* flagged = nullptr);

// The "Mark Inactive Users" command: the dialog with its count, then markInactiveUsers; the
// status bar tells how many of the users it flagged the filter hides, when it hides any.
void markInactiveCommand(UserFile& state, EditingDialogs& dialogs);

} // namespace zarn
