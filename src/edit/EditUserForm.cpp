/*
 * Turns a user record into the values of the Edit User form and stores such a form back. Reading
 * decodes flags, stamps and table values into bools, texts and list positions, and storing
 * reverses each step. The expiry date is the one input that can make storing fail, so it is
 * handled before anything is written. Area names go through areaPosition in both directions, which
 * lets storing tell a newly chosen area from the one the dialog opened on.
 */
#include "edit/EditUserForm.h"

#include "edit/Templates.h"
#include "userfile/Dates.h"
#include "userfile/Expiry.h"
#include "userfile/UserRecord.h"

#include <QDate>

#include <cstdio>

namespace zarn {
namespace {

// The first name in `names` equal to `text` ignoring case, else the first; -1 for no names.
int areaPosition(const std::vector<QByteArray>& names, QByteArrayView text) {
    if (names.empty())
        return -1;
    // The first match wins, so with "Main" and "MAIN" both in the list either name gives the
    // position of the earlier one.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (equalsIgnoringCase(names[i], text))
            return int(i);
    }
    return 0;
}

// A position outside the list, including the -1 of an empty list, writes nothing. A name longer
// than formlimit::areaName is cut: of 12 characters the first 9 are stored.
void storeArea(UserRecord& rec, TextField f, const std::vector<QByteArray>& names, int position) {
    if (position >= 0 && std::size_t(position) < names.size())
        rec.setText(f, QByteArrayView(names[std::size_t(position)])
                           .first(std::min<qsizetype>(names[std::size_t(position)].size(),
                                                      formlimit::areaName)));
}

// The result points into `text` and copies nothing, so `text` must outlive it. The min is needed
// because first() may not be asked for more than the text holds.
QByteArrayView cut(const QByteArray& text, int limit) {
    return QByteArrayView(text).first(std::min<qsizetype>(text.size(), limit));
}

} // namespace

QByteArray defaultExpiryDate(CalendarDate today) {
    // addYears moves to the last valid day when the date does not exist: 29 February 2028 gives 28
    // February 2029.
    QDate day = QDate(today.year, today.month, today.day).addYears(1);
    const QDate last(2107, 12, 31);
    // An invalid `today` stays invalid through addYears and ends up here too. A day in 2107 also
    // does: 06/15/2107 would become 06/15/2108, so the result is 12/31/2107.
    if (!day.isValid() || day > last)
        day = last;
    return day.toString(QStringLiteral("MM/dd/yyyy")).toLatin1();
}

std::optional<ExpiryDateText> parseExpiryDate(QByteArrayView text) {
    // Leading zeros are therefore required: 05/06/2030 has 10 characters, 5/6/2030 only 8.
    if (text.size() != 10)
        return std::nullopt;
    const QByteArray terminated(text.data(), text.size()); // NUL-terminated for sscanf
    ExpiryDateText date;
    // The count shows how far the text matched. 05-06-2030 stops at the first "-" after one number
    // and is refused.
    if (std::sscanf(terminated.constData(), "%d/%d/%d", &date.month, &date.day, &date.year) != 3)
        return std::nullopt;
    // Month 13 or 30 February would be stored cut to the bit fields as some other date.
    if (!isStorableDate(date.year, date.month, date.day))
        return std::nullopt;
    return date;
}

EditUserForm recordToDialog(const UserRecordView& rec, KeySet workingKeys,
                            const EditUserLists& lists) {
    EditUserForm form;
    form.name = rec.text(field::name);
    form.alias = rec.text(field::alias);
    form.location = rec.text(field::location);
    form.password = rec.text(field::password);
    form.phone = rec.text(field::phone);
    form.privilege = privilegeName(rec.get(field::priv)).toByteArray();

    form.timeOn = rec.get(field::timeToday);
    form.calls = rec.get(field::timesCalled);
    form.uploads = rec.get(field::uploads);
    form.downloads = rec.get(field::downloads);
    form.downloadsToday = rec.get(field::downloadsToday);

    const std::uint8_t expiry = rec.get(field::expiryFlags);
    // The date wins if a record has both expiry bits set; the minutes are then not shown.
    if (expiry & bit::expireDays) {
        form.expiryKind = ExpiryKind::Date;
        const CalendarDate d = stampDate(rec.stamp(field::expiryDate).date);
        char text[24];
        // The padding gives the 10 characters parseExpiryDate asks for, so 5 March 2031 becomes
        // 03/05/2031 and can be stored again as it stands.
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.month, d.day, d.year);
        form.expiryText = text;
    } else if (expiry & bit::expireMinutes) {
        form.expiryKind = ExpiryKind::Minutes;
        form.expiryText = QByteArray::number(rec.get(field::expiryMinutes));
    }
    // An action bit without an expiry kind is not shown: the action stays None. Demote wins if
    // both action bits are set.
    if (form.expiryKind != ExpiryKind::None) {
        if (expiry & bit::expireDemote)
            form.expiryAction = ExpiryAction::Demote;
        else if (expiry & bit::expireAxe)
            form.expiryAction = ExpiryAction::Axe;
    }
    // Unlike the user's own privilege, which stays empty when its value has no name, this one
    // falls back to the name that belongs to -2.
    const QByteArrayView expiryName = privilegeName(rec.get(field::expiryPriv));
    form.expiryPrivilege =
        expiryName.isEmpty() ? privilegeName(-2).toByteArray() : expiryName.toByteArray();

    const std::uint8_t bits = rec.get(field::bits);
    const std::uint16_t bits2 = rec.get(field::bits2);
    const std::uint16_t flags = rec.get(field::flags);
    form.del = flags & bit::del;
    form.perm = flags & bit::perm;
    form.nerd = bits & bit::nerd;
    // noUserList, noChat and bored say "no" in the record but "yes" in the form, so they are
    // inverted here and again in dialogToRecord. A set noChat gives chatOk false, and storing
    // chatOk false sets noChat. Change one side only and each save would flip the flag.
    form.userList = !(bits & bit::noUserList);
    form.hotkeys = bits & bit::hotkeys;
    form.tabs = bits & bit::tabs;
    form.chatOk = !(bits & bit::noChat);
    form.ibmChars = bits2 & bit::ibmChars;
    form.more = bits2 & bit::more;
    form.maxEd = !(bits2 & bit::bored);
    form.usedMax = bits2 & bit::usedMax;
    form.clearScreen = bits2 & bit::cls;

    form.msgArea = areaPosition(lists.msgAreas, rec.text(field::lastMsgArea));
    form.fileArea = areaPosition(lists.fileAreas, rec.text(field::lastFileArea));
    form.helpLevel = helpLevelPosition(rec.get(field::helpLevel));
    form.video = videoModePosition(rec.get(field::video));

    form.screenWidth = rec.get(field::screenWidth);
    form.screenLength = rec.get(field::screenLength);
    form.nulls = rec.get(field::nulls);
    form.credit = rec.get(field::credit);
    form.debit = rec.get(field::debit);

    form.keys = workingKeys;
    return form;
}

// `rec` is passed by value but refers to the caller's record, so its setters change that record
// directly and there is no copy to throw away on failure.
bool dialogToRecord(const EditUserForm& form, UserRecord rec, KeySet& workingKeys,
                    const EditUserLists& lists) {
    // The expiry comes first, so that a rejected date leaves everything as it was.
    switch (form.expiryKind) {
    case ExpiryKind::None:
        clearExpiry(rec);
        break;
    case ExpiryKind::Date: {
        const auto date = parseExpiryDate(cut(form.expiryText, formlimit::expiryText));
        if (!date)
            return false;
        setExpiryDate(rec, {date->year, date->month, date->day}, ExpiryTime::Cleared);
        break;
    }
    case ExpiryKind::Minutes:
        setExpiryMinutes(rec,
                         std::uint32_t(decimalNumber(cut(form.expiryText, formlimit::expiryText))));
        break;
    }
    // An action is stored only along with a kind, so a form with None and Demote stores neither.
    // The privilege name is looked up for Demote alone; other actions pass no value.
    if (form.expiryKind != ExpiryKind::None)
        addExpiryAction(rec, form.expiryAction,
                        form.expiryAction == ExpiryAction::Demote
                            ? privilegeFromName(cut(form.expiryPrivilege, formlimit::privilege))
                            : std::nullopt);

    // Nothing from here on returns false, so the working key set and the record's keys change
    // together.
    workingKeys = form.keys;
    rec.set(field::keys, workingKeys);

    rec.setText(field::name, cut(form.name, formlimit::name));
    rec.setText(field::alias, cut(form.alias, formlimit::alias));
    rec.setText(field::location, cut(form.location, formlimit::location));
    rec.setText(field::password, cut(form.password, formlimit::password));
    rec.setText(field::phone, cut(form.phone, formlimit::phone));

    // A text that names no privilege leaves the stored value alone. This matters for a record
    // whose value has no name and which therefore opened with an empty text.
    if (const auto value = privilegeFromName(cut(form.privilege, formlimit::privilege)))
        rec.set(field::priv, *value);

    rec.set(field::timeToday, form.timeOn);
    rec.set(field::timesCalled, form.calls);
    rec.set(field::uploads, form.uploads);
    rec.set(field::downloads, form.downloads);
    rec.set(field::downloadsToday, form.downloadsToday);

    rec.setBits(field::bits, bit::nerd, form.nerd);
    rec.setBits(field::bits, bit::noUserList, !form.userList);
    rec.setBits(field::bits, bit::tabs, form.tabs);
    rec.setBits(field::bits, bit::hotkeys, form.hotkeys);
    rec.setBits(field::bits, bit::noChat, !form.chatOk);
    rec.setBits(field::bits2, bit::ibmChars, form.ibmChars);
    rec.setBits(field::bits2, bit::more, form.more);
    rec.setBits(field::bits2, bit::bored, !form.maxEd);
    rec.setBits(field::bits2, bit::usedMax, form.usedMax);
    rec.setBits(field::bits2, bit::cls, form.clearScreen);
    rec.setBits(field::flags, bit::del, form.del);
    rec.setBits(field::flags, bit::perm, form.perm);

    rec.set(field::screenWidth, form.screenWidth);
    rec.set(field::screenLength, form.screenLength);
    rec.set(field::nulls, form.nulls);
    rec.set(field::credit, form.credit);
    rec.set(field::debit, form.debit);

    // An area or help level left at what the dialog opened on stays as the record holds it: an
    // area the board no longer has, which opens on the first, or a help level the dialog does
    // not know, changes only when the sysop chooses another. Looking at a user changes nothing.
    if (form.msgArea != areaPosition(lists.msgAreas, rec.text(field::lastMsgArea)))
        storeArea(rec, field::lastMsgArea, lists.msgAreas, form.msgArea);
    // The record must still hold its old name when this compares. With areas Games and Tools and a
    // record holding Old, the form opened at 0 and areaPosition gives 0 again, so Old stays;
    // choosing Tools gives 1 and is stored.
    if (form.fileArea != areaPosition(lists.fileAreas, rec.text(field::lastFileArea)))
        storeArea(rec, field::lastFileArea, lists.fileAreas, form.fileArea);

    // The range is tested first because the position indexes the table.
    if (form.helpLevel >= 0 && std::size_t(form.helpLevel) < HelpLevelTable.size() &&
        form.helpLevel != helpLevelPosition(rec.get(field::helpLevel)))
        rec.set(field::helpLevel, HelpLevelTable[std::size_t(form.helpLevel)].value);
    // The video mode is not compared with the record: a position inside the table is written, one
    // outside leaves the stored value.
    if (form.video >= 0 && std::size_t(form.video) < VideoModeTable.size())
        rec.set(field::video, VideoModeTable[std::size_t(form.video)].value);
    return true;
}

} // namespace zarn
