#pragma once

#include "userfile/Dates.h"

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace zarn {

class UserRecord;

// How an account expires (the kind bits of the expiry flags) and what happens then (the action
// bits). Every writer below sets at most one kind bit and one action bit, and an action bit only
// together with a kind bit.
enum class ExpiryKind { None, Date, Minutes };
enum class ExpiryAction { None, Demote, Axe };

// The kind a word names: "NONE", "DAYS" or "MINUTES", letter case ignored; nothing for any
// other word.
std::optional<ExpiryKind> expiryKindFromWord(QByteArrayView word);
// The action a word names: "DEMOTE" or "AXE", letter case ignored; None for any other word.
ExpiryAction expiryActionFromWord(QByteArrayView word);

// No expiry: the flags, the minutes, both words of the date and the expiry privilege all 0.
void clearExpiry(UserRecord rec);

// Expiry by date: DAYS alone in the flags and `date` in the date word, each part cut to its bit
// field. The time word is set to 0, or kept with ExpiryTime::Kept; the minutes stay.
enum class ExpiryTime { Cleared, Kept };
void setExpiryDate(UserRecord rec, const CalendarDate& date, ExpiryTime time);

// Expiry by minutes: MINUTES alone in the flags and the count; the date stays.
void setExpiryMinutes(UserRecord rec, std::uint32_t minutes);

// Adds the action's bit to a kind just set. Demote also stores `demoteTo` when there is one; the
// expiry privilege stays otherwise.
void addExpiryAction(UserRecord rec, ExpiryAction action, std::optional<std::int16_t> demoteTo);

// The date `days` days from today (the count may be negative), kept between 1 January 1 and
// 31 December 9999 whatever the count.
CalendarDate dateInDays(std::int64_t days);

} // namespace zarn
