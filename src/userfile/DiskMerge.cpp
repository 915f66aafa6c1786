#include "userfile/DiskMerge.h"

#include "userfile/Cp437.h"
#include "userfile/UserFile.h"
#include "userfile/RecordLayout.h"
#include "userfile/RecordMerge.h"
#include "userfile/UserList.h"

#include <cstring>

namespace zarn {
namespace {

using Refusal = DiskMerge::Refusal;

QString partName(const RecordPart& part) {
    if (*part.label)
        return QString::fromLatin1(part.label);
    return QStringLiteral("bytes %1 to %2").arg(part.offset).arg(part.offset + part.width - 1);
}

Refusal checkReorganised(const UserFile& state, const QByteArray& disk, MergeCheck check,
                         std::uint32_t& user) {
    if (!state.base.known)
        return Refusal::NotLoaded;
    const std::size_t length = state.recordLength;
    const std::size_t baseCount = std::size_t(state.base.image.size()) / length;
    const std::size_t diskCount = std::size_t(disk.size()) / length;
    if (diskCount < baseCount || state.entries.size() != baseCount)
        return Refusal::Shorter;
    if (diskCount > kMaxUsers)
        return Refusal::TooManyUsers;
    if (diskCount > 0 && recordLengthOf(disk) != length)
        return Refusal::RecordLength;
    const auto* base = reinterpret_cast<const std::uint8_t*>(state.base.image.constData());
    const auto* now = reinterpret_cast<const std::uint8_t*>(disk.constData());
    for (std::size_t i = 0; i < baseCount; ++i) {
        if (check == MergeCheck::ChangedUsers && !state.entries[i].changed)
            continue;
        const std::size_t at = state.base.recordOf(i) * length;
        if (!sameUser(base + at, now + at, state.recordLength)) {
            user = std::uint32_t(i);
            return Refusal::OtherUser;
        }
    }
    return Refusal::None;
}

} // namespace

DiskMerge mergeDiskIntoList(UserFile& state, QByteArray disk, MergeCheck check) {
    DiskMerge merge;
    merge.refusal = checkReorganised(state, disk, check, merge.otherUser);
    if (!merge.merged())
        return merge;

    const std::size_t length = state.recordLength;
    const std::size_t count = state.entries.size();
    const std::size_t diskCount = std::size_t(disk.size()) / length;
    const std::vector<RecordPart> parts = recordParts(state.recordLength);
    const auto* base = reinterpret_cast<const std::uint8_t*>(state.base.image.constData());
    const auto* now = reinterpret_cast<const std::uint8_t*>(disk.constData());
    auto* work = reinterpret_cast<std::uint8_t*>(state.image.data());
    std::vector<std::uint16_t> conflicting;
    std::vector<std::uint8_t> before(length);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = state.base.recordOf(i) * length;
        if (std::memcmp(base + at, now + at, length) == 0)
            continue;
        std::uint8_t* mine = work + i * length;
        if (state.entries[i].changed) {
            std::memcpy(before.data(), mine, length);
            conflicting.clear();
            mergeRecord(parts, base + at, mine, now + at, conflicting);
            if (!conflicting.empty()) {
                DiskMerge::Conflict& c = merge.conflicts.emplace_back();
                c.user = std::uint32_t(i);
                c.name = state.record(i).text(field::name);
                for (std::uint16_t p : conflicting)
                    c.fields.push_back(partName(parts[p]));
            }
            if (std::memcmp(before.data(), mine, length) == 0)
                continue;
        } else {
            if (std::memcmp(mine, now + at, length) == 0)
                continue; // the list has it already (this program wrote it)
            std::memcpy(mine, now + at, length);
        }
        merge.updated.push_back(std::uint32_t(i));
    }

    // Users added at the end, and the bytes after the last whole record.
    const qsizetype kept = qsizetype(count * length);
    if (state.image.size() != disk.size())
        state.image.resize(disk.size());
    std::memcpy(state.image.data() + kept, disk.constData() + kept, std::size_t(disk.size() - kept));
    merge.appended = std::uint32_t(diskCount - count);
    for (std::size_t i = count; i < diskCount; ++i) {
        state.entries.emplace_back();
        if (!state.base.origin.empty())
            state.base.origin.push_back(std::uint32_t(i));
    }
    state.userCount = std::uint16_t(diskCount);
    for (std::uint32_t i : merge.updated)
        buildEntry(state, i);
    for (std::size_t i = count; i < diskCount; ++i)
        buildEntry(state, i);
    state.base.image = std::move(disk);
    return merge;
}

QString reorganisedText(const DiskMerge& merge, const QString& userFile, const QString& outcome) {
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
                  .arg(merge.otherUser + 1)
                  .arg(userFile);
        break;
    }
    return why + QStringLiteral(", so ") + outcome +
           QStringLiteral(". Choose Revert to load the file as it is now; changes that were not "
                          "saved are then lost.");
}

QString conflictText(const DiskMerge& merge) {
    if (merge.conflicts.empty())
        return {};
    QString text = QStringLiteral("The board changed these fields since the file was loaded, "
                                  "and so did you. Your values were kept:\n");
    constexpr std::size_t kShown = 20;
    for (std::size_t k = 0; k < merge.conflicts.size() && k < kShown; ++k) {
        const DiskMerge::Conflict& c = merge.conflicts[k];
        text += QStringLiteral("\nUser %1 (%2): %3")
                    .arg(c.user + 1)
                    .arg(cp437::toUnicode(c.name), c.fields.join(QStringLiteral(", ")));
    }
    if (merge.conflicts.size() > kShown)
        text += QStringLiteral("\n... and %1 more users.").arg(merge.conflicts.size() - kShown);
    return text;
}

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
