/*
 * Turns the words for an expiry kind and action into enum values and writes an account's expiry
 * into its record. The record is passed by value but refers to the user's bytes, so the writers
 * change those bytes directly. Order matters: setExpiryDate and setExpiryMinutes overwrite the
 * whole flags field, so addExpiryAction has to follow them or its bit is lost.
 */
#include "userfile/Expiry.h"

#include "userfile/UserRecord.h"
#include "userfile/Vocabulary.h"

#include <algorithm>

namespace zarn {

std::optional<ExpiryKind> expiryKindFromWord(QByteArrayView word) {
    if (equalsIgnoringCase(word, "NONE"))
        return ExpiryKind::None;
    if (equalsIgnoringCase(word, "DAYS"))
        return ExpiryKind::Date;
    if (equalsIgnoringCase(word, "MINUTES"))
        return ExpiryKind::Minutes;
    return std::nullopt;
}

ExpiryAction expiryActionFromWord(QByteArrayView word) {
    if (equalsIgnoringCase(word, "DEMOTE"))
        return ExpiryAction::Demote;
    if (equalsIgnoringCase(word, "AXE"))
        return ExpiryAction::Axe;
    return ExpiryAction::None;
}

void clearExpiry(UserRecord rec) {
    rec.set(field::expiryFlags, 0);
    rec.set(field::expiryMinutes, 0);
    rec.setStamp(field::expiryDate, PackedStamp{});
    rec.set(field::expiryPriv, 0);
}

void setExpiryDate(UserRecord rec, const CalendarDate& date, ExpiryTime time) {
    // The old stamp is read before the date is replaced, because setStamp writes date and time
    // together; starting from an empty stamp is what zeroes the time.
    PackedStamp stamp = time == ExpiryTime::Kept ? rec.stamp(field::expiryDate) : PackedStamp{};
    setStampDate(stamp.date, date.day, date.month, date.year);
    rec.setStamp(field::expiryDate, stamp);
    rec.set(field::expiryFlags, bit::expireDays);
}

void setExpiryMinutes(UserRecord rec, std::uint32_t minutes) {
    rec.set(field::expiryMinutes, minutes);
    rec.set(field::expiryFlags, bit::expireMinutes);
}

void addExpiryAction(UserRecord rec, ExpiryAction action, std::optional<std::int16_t> demoteTo) {
    switch (action) {
    case ExpiryAction::None:
        return;
    case ExpiryAction::Demote:
        // Sets one bit and leaves the kind bit beside it standing.
        rec.setBits(field::expiryFlags, bit::expireDemote, true);
        if (demoteTo)
            rec.set(field::expiryPriv, *demoteTo);
        return;
    case ExpiryAction::Axe:
        rec.setBits(field::expiryFlags, bit::expireAxe, true);
        return;
    }
}

CalendarDate dateInDays(std::int64_t days) {
    // The count is bounded first, so that adding it to today cannot overflow.
    const std::int64_t lastDay = dayNumber(9999, 12, 31);
    const std::int64_t amount = std::clamp<std::int64_t>(days, -lastDay, lastDay);
    // A count of minus ten million is first cut to -lastDay; added to today that gives 0 or less,
    // and the lower bound lifts it to day 1.
    const std::int64_t target =
        std::clamp<std::int64_t>(std::int64_t(dayNumber(today())) + amount, 1, lastDay);
    return fromDayNumber(DayNumber(target));
}

} // namespace zarn
