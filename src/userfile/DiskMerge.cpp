/*
 * Brings changes another program made to the user file into the list being edited, as a three-way
 * merge between the base copy, the file as it is now and the working image. The file is first
 * reduced to the records that differ from the base and the bytes after the compared ones. The
 * merge is then either refused before the list is touched, or carried out on the image, the base
 * and the entries together, so that the base again matches the file. The functions at the end turn
 * the result into messages. Records are numbered as in the base, users as in the list, and the two
 * differ once the list was reordered.
 */
#include "userfile/DiskMerge.h"

#include "userfile/Cp437.h"
#include "userfile/UserFile.h"
#include "userfile/RecordLayout.h"
#include "userfile/RecordMerge.h"
#include "userfile/UserList.h"

#include <algorithm>
#include <cstring>

namespace zarn {
namespace {

using Refusal = DiskMerge::Refusal;

// The range includes its last byte: offset 10 and width 4 give "bytes 10 to 13".
QString partName(const RecordPart& part) {
    if (*part.label)
        return QString::fromLatin1(part.label);
    return QStringLiteral("bytes %1 to %2").arg(part.offset).arg(part.offset + part.width - 1);
}

// The working user of each base record (the inverse of the base's origin).
std::vector<std::uint32_t> usersOfRecords(const UserFile& state, std::size_t count) {
    // With origin {2, 0, 1} user 0 is base record 2, so the result is {1, 2, 0}. This relies on
    // each base record belonging to exactly one user.
    std::vector<std::uint32_t> users(count);
    for (std::size_t i = 0; i < count; ++i)
        users[state.base.recordOf(i)] = std::uint32_t(i);
    return users;
}

// Only reads the state, so a refusal leaves the list as it was. `user` is set only together with
// OtherUser.
Refusal checkReorganised(const UserFile& state, const DiskChanges& disk, MergeCheck check,
                         const std::vector<std::uint32_t>& users, std::uint32_t& user) {
    if (!state.base.known)
        return Refusal::NotLoaded;
    const std::size_t length = state.recordLength;
    // The division drops an incomplete record at the end: with records of 240 bytes, 500 bytes
    // count as 2.
    const std::size_t baseCount = std::size_t(state.base.image.size()) / length;
    const std::size_t diskCount = std::size_t(disk.size) / length;
    // The list must also have as many users as the base, since `users` pairs them one to one.
    if (diskCount < baseCount || state.entries.size() != baseCount)
        return Refusal::Shorter;
    if (diskCount > kMaxUsers)
        return Refusal::TooManyUsers;
    // A file without a whole record has no record length to compare.
    if (diskCount > 0 && disk.recordLength != length)
        return Refusal::RecordLength;
    // A record whose bytes did not change is the same user still.
    const auto* base = reinterpret_cast<const std::uint8_t*>(state.base.image.constData());
    for (std::size_t k = 0; k < disk.records.size(); ++k) {
        const std::uint32_t i = users[disk.records[k]];
        // With ChangedUsers the identity test is limited to users with unsaved edits; a record of
        // any other user is accepted even if it now belongs to somebody else.
        if (check == MergeCheck::ChangedUsers && !state.entries[i].changed)
            continue;
        if (!sameUser(base + std::size_t(disk.records[k]) * length, disk.record(k, length),
                      state.recordLength)) {
            user = i;
            return Refusal::OtherUser;
        }
    }
    return Refusal::None;
}

} // namespace

// `now` and `was` point at record `first`, not at the start of the file: with first = 100, a
// difference at k = 3 is noted as record 103. Results are added to those already held, so a file
// can be compared stretch by stretch in ascending order.
void DiskChanges::compare(const char* now, const char* was, std::size_t first, std::size_t end,
                          std::size_t length) {
    // Mostly nothing changed: one comparison of the whole stretch, records only where it differs.
    if (end <= first || std::memcmp(now, was, (end - first) * length) == 0)
        return;
    for (std::size_t k = 0; k < end - first; ++k) {
        if (std::memcmp(now + k * length, was + k * length, length) != 0) {
            records.push_back(std::uint32_t(first + k));
            bytes.append(now + k * length, qsizetype(length));
        }
    }
}

DiskMerge mergeDiskIntoList(UserFile& state, QByteArray disk, MergeCheck check) {
    DiskChanges changes;
    changes.size = disk.size();
    // Without a base there is nothing to compare, and mergeDiskChanges then answers NotLoaded.
    if (state.base.known && state.recordLength) {
        const std::size_t length = state.recordLength;
        changes.recordLength = recordLengthOf(disk);
        // Only records whole in both are compared; everything after them goes into the tail. With
        // 240-byte records, a base of 480 bytes and a file of 730, two are compared and the tail
        // holds 250 bytes: one new user and 10 bytes over.
        const std::size_t compared =
            std::min(state.base.image.size(), disk.size()) / qsizetype(length);
        changes.compare(disk.constData(), state.base.image.constData(), 0, compared, length);
        changes.tail = disk.mid(qsizetype(compared * length));
    }
    return mergeDiskChanges(state, changes, check);
}

// Takes changes already worked out against the current base. Changes found against an older base
// would be merged wrongly, as each call moves the base on.
DiskMerge mergeDiskChanges(UserFile& state, const DiskChanges& disk, MergeCheck check) {
    DiskMerge merge;
    const std::size_t count = state.entries.size();
    const std::vector<std::uint32_t> users =
        state.base.known ? usersOfRecords(state, count) : std::vector<std::uint32_t>{};
    merge.refusal = checkReorganised(state, disk, check, users, merge.otherUser);
    if (!merge.merged())
        return merge;

    const std::size_t length = state.recordLength;
    const std::size_t diskCount = std::size_t(disk.size) / length;
    const std::vector<RecordPart> parts = recordParts(state.recordLength);
    // The non-const data() gives the base a buffer of its own if it was shared, so writing here
    // does not alter another copy. These pointers hold only until the resizes after the loop.
    auto* base = reinterpret_cast<std::uint8_t*>(state.base.image.data());
    auto* work = reinterpret_cast<std::uint8_t*>(state.image.data());
    std::vector<std::uint16_t> conflicting;
    std::vector<std::uint8_t> before(length);
    std::vector<std::uint32_t> boardChanged;
    for (std::size_t k = 0; k < disk.records.size(); ++k) {
        const std::uint32_t i = users[disk.records[k]];
        // Noted even when the list turns out to have the bytes already, because the undo history
        // is checked against every user whose record differed from the base.
        boardChanged.push_back(i);
        std::uint8_t* was = base + std::size_t(disk.records[k]) * length;
        const std::uint8_t* now = disk.record(k, length);
        std::uint8_t* mine = work + std::size_t(i) * length;
        bool changed = true;
        // A user with unsaved edits is merged part by part in place. The copy in `before` shows
        // afterwards whether the merge altered the working record; if it did not, the user is not
        // reported as updated.
        if (state.entries[i].changed) {
            std::memcpy(before.data(), mine, length);
            conflicting.clear();
            mergeRecord(parts, was, mine, now, conflicting);
            if (!conflicting.empty()) {
                DiskMerge::Conflict& c = merge.conflicts.emplace_back();
                c.user = i;
                c.name = state.readRecord(i).text(field::name);
                for (std::uint16_t p : conflicting) {
                    // Two parts can share the dialog's label (the two words of options).
                    const QString name = partName(parts[p]);
                    if (!c.fields.contains(name))
                        c.fields.push_back(name);
                }
            }
            changed = std::memcmp(before.data(), mine, length) != 0;
        } else if (std::memcmp(mine, now, length) != 0) {
            std::memcpy(mine, now, length);
        } else {
            changed = false; // the list has it already (this program wrote it)
        }
        // Has to come after mergeRecord, which needs the old base. It is done for conflicts too,
        // so the next merge does not meet the same board change again.
        std::memcpy(was, now, length); // the base becomes the file as it is now
        if (changed)
            merge.updated.push_back(i);
    }
    // The loop ran in the order of the base records, which is not the order of the list once it
    // was sorted.
    std::sort(merge.updated.begin(), merge.updated.end());
    std::sort(merge.conflicts.begin(), merge.conflicts.end(),
              [](const DiskMerge::Conflict& a, const DiskMerge::Conflict& b) { return a.user < b.user; });

    // Users added at the end, and the bytes after the last whole record.
    const qsizetype kept = qsizetype(count * length);
    // Cuts off the old incomplete record, if any, before the new tail goes on; otherwise the added
    // users would start at the wrong offset.
    state.image.resize(kept);
    state.image.append(disk.tail);
    state.base.image.resize(kept);
    state.base.image.append(disk.tail);
    merge.appended = std::uint32_t(diskCount - count);
    for (std::size_t i = count; i < diskCount; ++i) {
        state.entries.emplace_back();
        // An empty origin already means user i is record i. Pushing onto it would leave a table
        // too short for the earlier users.
        if (!state.base.origin.empty())
            state.base.origin.push_back(std::uint32_t(i));
    }
    // The cast loses nothing, as checkReorganised refused counts above kMaxUsers.
    state.userCount = std::uint16_t(diskCount);
    // A step's bytes span whole runs of fields: taking one back after the board changed that
    // user would put the board's old values back too, and its `changed` flag would then hide
    // them from Save.
    if (state.history.holdsAnyOf(boardChanged))
        state.history.clear();
    // The entries are rebuilt last, once the image, the entry list and the user count have their
    // final contents.
    for (std::uint32_t i : merge.updated)
        buildEntry(state, i);
    for (std::size_t i = count; i < diskCount; ++i)
        buildEntry(state, i);
    return merge;
}

// The sentence is left without a full stop so that a caller can continue it, as reorganisedText
// does with ", so no record was appended." Empty when the merge was done.
QString refusalReason(const DiskMerge& merge, const QString& userFile) {
    QString why;
    switch (merge.refusal) {
    case Refusal::None:
        return {};
    case Refusal::NotLoaded:
        why = QStringLiteral("The user file %1 was not loaded").arg(userFile);
        break;
    case Refusal::Unreadable:
        why = QStringLiteral("The user file %1 cannot be read").arg(userFile);
        break;
    case Refusal::Shorter:
        why = QStringLiteral("The user file %1 holds fewer users than when Zarn/PM loaded it: "
                             "another program packed or cut it")
                  .arg(userFile);
        break;
    case Refusal::RecordLength:
        why = QStringLiteral("The records of the user file %1 are no longer as long as when "
                             "Zarn/PM loaded it: another program rewrote it")
                  .arg(userFile);
        break;
    case Refusal::TooManyUsers:
        why = QStringLiteral("The user file %1 now holds more than 65535 users").arg(userFile);
        break;
    case Refusal::OtherUser:
        why = QStringLiteral("User %1 of the user file %2 is no longer the user Zarn/PM loaded "
                             "there: another program packed or sorted the file")
                  .arg(merge.otherUser)
                  .arg(userFile);
        break;
    }
    return why;
}

QString reorganisedText(const DiskMerge& merge, const QString& userFile, const QString& outcome) {
    if (merge.merged())
        return {};
    return refusalReason(merge, userFile) + QStringLiteral(", so ") + outcome +
           QStringLiteral(". Choose Revert to load the file as it is now; changes that were not "
                          "saved are then lost.");
}

// Lists at most 20 users: 23 conflicts give 20 lines and "... and 3 more users."
QString conflictText(const DiskMerge& merge) {
    if (merge.conflicts.empty())
        return {};
    QString text = QStringLiteral("The board changed these fields since the file was loaded, "
                                  "and so did you. Your values were kept:\n");
    constexpr std::size_t kShown = 20;
    for (std::size_t k = 0; k < merge.conflicts.size() && k < kShown; ++k) {
        // Name and fields are put in by one arg() call, so a "%1" inside a user's name is not
        // taken for a place marker.
        const DiskMerge::Conflict& c = merge.conflicts[k];
        // Numbered as the list's "#" column numbers them, from 0.
        text += QStringLiteral("\nUser %1 (%2): %3")
                    .arg(c.user)
                    .arg(cp437::toUnicode(c.name), c.fields.join(QStringLiteral(", ")));
    }
    if (merge.conflicts.size() > kShown)
        text += QStringLiteral("\n... and %1 more users.").arg(merge.conflicts.size() - kShown);
    return text;
}

// Gives, for example, "3 users updated by the board, 1 new user added by the board", and an empty
// text when the merge brought nothing new.
QString boardChangesText(const DiskMerge& merge) {
    QStringList parts;
    if (!merge.updated.empty())
        parts << (merge.updated.size() == 1
                      ? QStringLiteral("1 user updated by the board")
                      : QStringLiteral("%1 users updated by the board").arg(merge.updated.size()));
    if (merge.appended)
        parts << (merge.appended == 1
                      ? QStringLiteral("1 new user added by the board")
                      : QStringLiteral("%1 new users added by the board").arg(merge.appended));
    return parts.join(QStringLiteral(", "));
}

} // namespace zarn
