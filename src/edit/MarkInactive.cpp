/*
 * Flags for deletion the users whose last call lies before a cutoff day; no record is removed.
 * Each record is reduced to an InactiveCandidate, and isInactive alone judges it, both for
 * counting and for the marking itself, so the two follow the same rule. The command gathers the
 * candidates, lets the dialog fill in the rule, then marks the users in a recorded change.
 */
#include "edit/MarkInactive.h"

#include "edit/EditingDialogs.h"
#include "userfile/UserFile.h"
#include "userfile/UndoHistory.h"
#include "userfile/UserList.h"

#include <algorithm>

namespace zarn {
namespace {

// The day of a packed date word, or 0 when the word names no real day.
DayNumber realDay(std::uint16_t word) {
    const CalendarDate date = stampDate(word);
    if (date.month < 1 || date.month > 12 || date.day < 1)
        return 0;
    const DayNumber day = dayNumber(date);
    // The way there and back catches days the month does not have: 30 February cannot come back as
    // the same date, so it gives 0.
    return fromDayNumber(day) == date ? day : 0;
}

InactiveCandidate candidateOf(const UserRecordView& rec) {
    // Users with the perm flag are exempt, and so are those already deleted, who would otherwise
    // be counted and flagged again.
    return {realDay(rec.stamp(field::lastCall).date), rec.get(field::priv),
            rec.hasBits(field::flags, bit::perm) || rec.isDeleted()};
}

} // namespace

DayNumber InactiveRule::cutoffDay(DayNumber today) const {
    // A negative number of days counts as 0, so this choice cannot put the cutoff after today.
    return cutoff == Cutoff::DaysAgo ? today - std::max(days, 0) : dayNumber(before);
}

std::vector<InactiveCandidate> inactiveCandidates(UserFile& state) {
    std::vector<InactiveCandidate> users;
    users.reserve(state.userCount);
    for (std::size_t i = 0; i < state.userCount; ++i)
        users.push_back(candidateOf(state.readRecord(i)));
    return users;
}

bool isInactive(const InactiveCandidate& user, const InactiveRule& rule, DayNumber today) {
    // Day 0 means the last call is unknown, not long ago; without this test it would lie before
    // any usual cutoff and the user would be flagged.
    if (user.exempt || user.lastCall == 0)
        return false;
    if (rule.keepFromPriv && user.priv >= *rule.keepFromPriv)
        return false;
    // The cutoff day itself is still active: with today as day 20000 and 90 days, a last call on
    // day 19910 is kept and one on 19909 is flagged.
    return user.lastCall < rule.cutoffDay(today);
}

std::size_t countInactive(const std::vector<InactiveCandidate>& users, const InactiveRule& rule,
                          DayNumber today) {
    return std::size_t(std::count_if(users.begin(), users.end(), [&](const InactiveCandidate& u) {
        return isInactive(u, rule, today);
    }));
}

std::size_t markInactiveUsers(UserFile& state, const InactiveRule& rule,
                              std::vector<std::uint32_t>* flaggedUsers) {
    const DayNumber now = dayNumber(today());
    ChangeRecorder recorder(state, QStringLiteral("Mark Inactive Users"));
    std::vector<std::uint32_t> flagged;
    for (std::size_t i = 0; i < state.userCount; ++i) {
        UserRecord rec = state.record(i);
        if (!isInactive(candidateOf(rec), rule, now))
            continue;
        // The recorder is told of the record while it still holds its old flags, so this has to
        // stay ahead of setBits.
        recorder.touch(i);
        rec.setBits(field::flags, bit::del, true);
        state.setDelMark(i, true);
        state.entries[i].changed = 1;
        flagged.push_back(std::uint32_t(i));
    }
    // With no one flagged, the file is not marked as modified, nothing is committed and
    // flaggedUsers is left as it was.
    if (flagged.empty())
        return 0;
    state.modified = 1;
    redrawUserRows(state, flagged);
    recorder.commit();
    if (flaggedUsers)
        *flaggedUsers = flagged;
    return flagged.size();
}

void markInactiveCommand(UserFile& state, EditingDialogs& dialogs) {
    const DayNumber now = dayNumber(today());
    InactiveRule rule;
    // The fixed date starts out on the day the default number of days gives, so both kinds of
    // cutoff begin at the same day.
    rule.before = fromDayNumber(now - rule.days);
    if (!dialogs.markInactive(inactiveCandidates(state), now, rule))
        return;
    // The rule takes users from the whole file: the sysop hears of those the filter hides.
    std::vector<std::uint32_t> flagged;
    const std::size_t count = markInactiveUsers(state, rule, &flagged);
    // Without a ui nothing counts as hidden, and no message is shown.
    const std::size_t hidden = state.ui ? state.ui->hiddenCountOf(flagged) : 0;
    if (hidden > 0)
        state.ui->showStatusMessage(
            QStringLiteral("Mark Inactive Users: %1 %2 flagged for deletion, %3 of them hidden by "
                           "the filter")
                .arg(countText(count), count == 1 ? QStringLiteral("user") : QStringLiteral("users"),
                     countText(hidden)));
}

} // namespace zarn
