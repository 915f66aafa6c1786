#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace zarn {

struct UserFile;

// What merging the file as it is now into the list found.
struct DiskMerge {
    enum class Refusal {
        None,
        NotLoaded,     // no load succeeded: there is no base to merge against
        Unreadable,    // the file as it is now could not be read
        Shorter,       // the file holds fewer records than when it was read
        RecordLength,  // its first record gives another record length
        TooManyUsers,  // more users than the editor can hold
        OtherUser,     // a user the sysop changed has another name or lastread slot now
    };
    struct Conflict {
        std::uint32_t user = 0;
        QByteArray name;             // the user's name as the list holds it
        QStringList fields;         // the parts where the sysop's value was kept
    };

    Refusal refusal = Refusal::None;
    std::uint32_t otherUser = 0; // the user of Refusal::OtherUser
    std::vector<Conflict> conflicts;
    std::vector<std::uint32_t> updated; // users whose record in the list the merge changed
    std::uint32_t appended = 0;         // users another program added at the end

    bool merged() const { return refusal == Refusal::None; }
};

// Which users must still be the same users (name and lastread slot) for a merge: those the
// sysop changed (Save, the live list), or every user of the base (Pack & Save, Append Record,
// the macro sort, which act on the whole list).
enum class MergeCheck { ChangedUsers, EveryUser };

// How the user file as it is now differs from the base: the records whose bytes differ, with
// their bytes, and everything past the base's last whole record.
struct DiskChanges {
    std::int64_t size = 0;             // the file's size
    std::uint16_t recordLength = 0;    // the record length its first record gives
    std::vector<std::uint32_t> records; // base records that differ, rising
    QByteArray bytes;                  // their bytes on disk, one record each, in that order
    QByteArray tail;                   // the file from the end of the base's records on

    const std::uint8_t* record(std::size_t k, std::size_t length) const {
        return reinterpret_cast<const std::uint8_t*>(bytes.constData()) + k * length;
    }
    // Notes the records first to end whose bytes at `now` differ from those at `was`.
    void compare(const char* now, const char* was, std::size_t first, std::size_t end,
                 std::size_t length);
};

// Merges `disk`, the whole user file as it is now, into the list. A user the sysop changed is
// merged field by field (RecordMerge.h), an unchanged one takes the disk's record, the users
// added at the end of the file join the list unchanged, and the file's trailing bytes are
// taken. The base then becomes `disk`, so that the working copy differs from it by exactly the
// sysop's changes. Entries of changed records are rebuilt; the list view is not touched.
// A file that was reorganised (see Refusal) changes nothing.
DiskMerge mergeDiskIntoList(UserFile& state, QByteArray disk,
                            MergeCheck check = MergeCheck::ChangedUsers);
// The same from the differences alone, found while the file was read.
DiskMerge mergeDiskChanges(UserFile& state, const DiskChanges& disk,
                           MergeCheck check = MergeCheck::ChangedUsers);

// Why the merge was refused ("The user file X holds fewer users than ..."), without a stop.
QString refusalReason(const DiskMerge& merge, const QString& userFile);
// The message of a refused merge: which check failed, that `outcome` ("nothing was saved")
// followed, and that Revert loads the file as it is now.
QString reorganisedText(const DiskMerge& merge, const QString& userFile, const QString& outcome);
// The users and fields where the sysop's value was kept over another program's.
QString conflictText(const DiskMerge& merge);
// "3 users updated by the board", with the users added; empty when nothing changed.
QString boardChangesText(const DiskMerge& merge);

} // namespace zarn
