/*
 * Runs packUsers and packUsersQuiet on real files in the fixture's directory and compares the
 * bytes left on disk, the in-memory state and the boxes shown. A test builds a user file, loads
 * it, writes the area list where lastread files matter, packs, and checks the result against bytes
 * worked out by hand. Packing drops the records flagged DEL, zeroes their slots in the areas'
 * lastread files and leaves the list matching the new file. The later tests cover refusals,
 * ownership and links, and injected faults, after which nothing but USER.BAK may differ.
 */
#include "StoreFixture.h"
#include "edit/EditorStore.h"
#include "userfile/PackUsers.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace zarn;
using namespace zarn::test;

namespace {

// A lastread slot is an index, not an offset: LASTREAD.BBS in a directory area holds 2 bytes a
// slot, the .sql file of a base area 4. Slot 5 therefore starts at byte 10 in the one and byte 20
// in the other, which is where the expected bytes below come from.
class PackTest : public StoreFixture {
protected:
    // Three users, the second flagged DEL with lastread slot 5; four message areas.
    void threeUsersAndFourAreas() {
        // The slots 1, 5 and 7 lie apart, so a clear that runs too far reaches a kept user's slot.
        // The 8 bytes of "short" end before slot 5's offset of 10, and the last area has no
        // message path at all; the pack has to pass over both without an error.
        UserFileBuilder b;
        b.add("First").set(field::lastReadPtr, 1);
        UserRecord second = b.add("Second");
        second.set(field::lastReadPtr, 5);
        second.set(field::flags, bit::del);
        b.add("Third").set(field::lastReadPtr, 7);
        load(b);
        writeAreas({
            directoryArea("dir", counting(40)),
            baseFileArea("base", counting(40)),
            directoryArea("short", counting(8)),
            {0, "No messages", 0, {}, "/files"},
        });
    }
    std::uint16_t slotOf(std::size_t i) { return state.record(i).get(field::lastReadPtr); }
};

// Follows one plain pack through everything it touches: the user file, the backup, the lastread
// files, the in-memory state, the rows shown and the directory.
TEST_F(PackTest, DropsFlaggedUsersAndClearsTheirSlots) {
    threeUsersAndFourAreas();
    // Taken before the pack, since both the kept records and USER.BAK are compared with the file
    // as it was.
    const QByteArray original = userFile();

    packUsers(state);

    EXPECT_TRUE(ui.shown.empty());
    const QByteArray packed = userFile();
    // Three records of 240 bytes less the flagged one. The third record, at byte 480, closes the
    // gap and moves down to byte 240.
    ASSERT_EQ(packed.size(), 2 * 240);
    EXPECT_EQ(packed.left(240), original.left(240));
    EXPECT_EQ(packed.mid(240), original.mid(480, 240));
    EXPECT_EQ(readFile(path("USER.BAK")), original);

    QByteArray dirExpected = counting(40);
    // Slot 5 times 2 bytes is offset 10. The comparison covers the whole file, so a zero anywhere
    // else fails too.
    dirExpected.replace(10, 2, QByteArray(2, '\0'));
    EXPECT_EQ(readFile(path("dir/LASTREAD.BBS")), dirExpected);
    QByteArray baseExpected = counting(40);
    baseExpected.replace(20, 4, QByteArray(4, '\0'));
    EXPECT_EQ(readFile(path("base.sql")), baseExpected);
    // Offset 10 is past the end of these 8 bytes, so the file must be neither changed nor
    // extended.
    EXPECT_EQ(readFile(path("short/LASTREAD.BBS")), counting(8));

    EXPECT_EQ(state.userCount, 2);
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(state.anyDeleted, 0);
    // The image in memory has to equal the file again, as later saves and packs work from it.
    EXPECT_EQ(state.image, packed);
    ASSERT_EQ(ui.rows.size(), 2u);
    EXPECT_EQ(ui.rows.shown(1, UserRows::Shown::Name), "Third");
    // The view hears where each user went, so that its selection stays on the same users.
    EXPECT_EQ(ui.moved, (std::vector<std::int32_t>{0, -1, 1}));
    // entryList does not descend into subdirectories, so the lastread files under dir and short
    // are not among the four.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4); // no stray new file
}

TEST_F(PackTest, EverySlotOfRemovedUsersLyingCloseTogetherIsCleared) {
    // Slots 5 and 6 are cleared together, 8 lies just past the kept user's 7.
    UserFileBuilder b;
    // With 2-byte slots the removed users own bytes 10 to 13 and 16 to 17, while bytes 14 to 15
    // belong to the kept slot 7. With 4-byte slots it is 20 to 27 and 32 to 35, with 28 to 31
    // kept. Clearing one stretch from the lowest to the highest removed slot would wipe the kept
    // one.
    for (const auto& [name, slot, flagged] : {std::tuple{"Kept", 2, false},
                                              {"Five", 5, true},
                                              {"Six", 6, true},
                                              {"Seven", 7, false},
                                              {"Eight", 8, true}}) {
        UserRecord rec = b.add(name);
        rec.set(field::lastReadPtr, slot);
        if (flagged)
            rec.set(field::flags, bit::del);
    }
    load(b);
    writeAreas({directoryArea("dir", counting(40)), baseFileArea("base", counting(40))});

    packUsers(state);

    ASSERT_EQ(state.userCount, 2);
    for (const auto& [file, width] : {std::pair{"dir/LASTREAD.BBS", 2}, {"base.sql", 4}}) {
        QByteArray expected = counting(40);
        // Slots 2 and 7 are left out on purpose: they belong to the kept users and must still hold
        // the counting pattern.
        for (const int slot : {5, 6, 8})
            expected.replace(slot * width, width, QByteArray(width, '\0'));
        EXPECT_EQ(readFile(path(file)), expected) << file;
    }
}

TEST_F(PackTest, ManyAreasAreAllClearedWhenTheFilesAreSharedOut) {
    // Enough lastread files for the clearing to be shared among helper threads.
    UserFileBuilder b;
    b.add("Kept").set(field::lastReadPtr, 1);
    UserRecord gone = b.add("Gone");
    gone.set(field::lastReadPtr, 3);
    gone.set(field::flags, bit::del);
    load(b);
    std::vector<AreaRecord> areas;
    // Odd areas are base files and even ones directories, so both slot widths occur throughout the
    // list, however the files are divided.
    for (int k = 0; k < 64; ++k) {
        const QString name = QStringLiteral("area%1").arg(k);
        areas.push_back(k % 2 ? baseFileArea(name, counting(24))
                              : directoryArea(name, counting(24)));
    }
    writeAreas(areas);

    packUsers(state);

    ASSERT_TRUE(ui.shown.empty());
    // Slot 3 gives offset 12 in the odd areas' 4-byte files and offset 6 in the even areas' 2-byte
    // files. Each file is checked on its own, and the area number in the failure message tells
    // which one was missed or cleared at the wrong place.
    for (int k = 0; k < 64; ++k) {
        const QString name = QStringLiteral("area%1").arg(k);
        QByteArray expected = counting(24);
        if (k % 2)
            expected.replace(12, 4, QByteArray(4, '\0'));
        else
            expected.replace(6, 2, QByteArray(2, '\0'));
        EXPECT_EQ(readFile(path(k % 2 ? name + ".sql" : name + "/LASTREAD.BBS")), expected) << k;
    }
}

// The lookup has to match names without regard to case, as Linux file systems usually tell
// lastread.bbs from LASTREAD.BBS. Slot 2 lies at byte 4 in the 2-byte files and at byte 8 in the
// 4-byte one.
TEST_F(PackTest, FindsLastreadFilesWhateverTheirCaseAndJoinsPathsOnce) {
    UserFileBuilder b;
    b.add("Kept");
    UserRecord gone = b.add("Gone");
    gone.set(field::flags, bit::del);
    gone.set(field::lastReadPtr, 2);
    load(b);
    AreaRecord withSlash = directoryArea("slash", counting(12));
    // This area's stored message path ends in a separator while that of "lower" does not; both
    // must lead to the file inside the directory.
    withSlash.msgPath += '/';
    writeAreas({directoryArea("lower", counting(12), "lastread.bbs"),
                baseFileArea("upper", counting(12), ".SQL"), withSlash});

    packUsers(state);

    QByteArray word2 = counting(12);
    word2.replace(4, 2, QByteArray(2, '\0'));
    EXPECT_EQ(readFile(path("lower/lastread.bbs")), word2);
    EXPECT_EQ(readFile(path("slash/LASTREAD.BBS")), word2);
    QByteArray word4 = counting(12);
    word4.replace(8, 4, QByteArray(4, '\0'));
    EXPECT_EQ(readFile(path("upper.SQL")), word4);
}

// A lastread file that cannot be handled does not stop the pack: the user still goes, no box
// appears, and the areas after it in the list are still cleared. That is why "fine" comes last.
TEST_F(PackTest, UnwritableOrOverlongLastreadFilesAreSkipped) {
    UserFileBuilder b;
    UserRecord gone = b.add("Gone");
    gone.set(field::flags, bit::del);
    gone.set(field::lastReadPtr, 1);
    load(b);
    // A directory whose LASTREAD.BBS path needs 260 characters or more.
    QString deep = "deep";
    // Each turn adds a slash and 40 letters. The path grows by short components because a single
    // name of that length would go past the usual 255-byte limit of a file name.
    while (path(deep + "/LASTREAD.BBS").size() < 260)
        deep += "/" + QString(40, QLatin1Char('d'));
    writeAreas({directoryArea("fails", counting(8)), directoryArea(deep, counting(8)),
                directoryArea("fine", counting(8))});
    // The loop counts QString characters, whereas this checks the encoded bytes the system calls
    // get.
    ASSERT_GE(QFile::encodeName(path(deep + "/LASTREAD.BBS")).size(), 260);
    // The true makes the opening of that one file fail; the empty last value sets no limit on the
    // bytes written.
    setFileFaults(FileFaults{"fails/LASTREAD.BBS", true, {}});

    packUsers(state);

    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(state.userCount, 0);
    EXPECT_EQ(readFile(path("fails/LASTREAD.BBS")), counting(8));
    EXPECT_EQ(readFile(path(deep + "/LASTREAD.BBS")), counting(8));
    QByteArray cleared = counting(8);
    // Slot 1 times 2 bytes is offset 2.
    cleared.replace(2, 2, QByteArray(2, '\0'));
    EXPECT_EQ(readFile(path("fine/LASTREAD.BBS")), cleared);
}

// Slot 5 starts at byte 10 of the 11-byte "odd", so both its bytes are written and the file grows
// to 12. Likewise it starts at byte 20 of the 22-byte "b", which grows to 24. Slot 6 would start
// at 12 and 24, no longer below the size even after that growth.
TEST_F(PackTest, SlotRulesAtTheEndOfALastreadFile) {
    // Only a word whose offset lies below the file's size is written, even one that ends past it.
    UserFileBuilder b;
    // Slot 200 would start at byte 400 or 800, far past the end of these files; writing it would
    // extend them with a long run of zeros.
    for (const std::uint16_t slot : {5, 6, 200}) {
        UserRecord r = b.add("x");
        r.set(field::lastReadPtr, slot);
        r.set(field::flags, bit::del);
    }
    load(b);
    // In "even" and "c" slot 6 starts exactly at the end: nothing is written there.
    writeAreas({directoryArea("odd", counting(11)), baseFileArea("b", counting(22)),
                directoryArea("even", counting(12)), baseFileArea("c", counting(24))});

    packUsers(state);

    EXPECT_EQ(readFile(path("odd/LASTREAD.BBS")), counting(10) + QByteArray(2, '\0'));
    EXPECT_EQ(readFile(path("b.sql")), counting(20) + QByteArray(4, '\0'));
    EXPECT_EQ(readFile(path("even/LASTREAD.BBS")), counting(10) + QByteArray(2, '\0'));
    EXPECT_EQ(readFile(path("c.sql")), counting(20) + QByteArray(4, '\0'));
    // All three users were flagged, so the pack leaves an empty user file rather than refusing.
    EXPECT_EQ(userFile().size(), 0);
}

// Three properties in one pack: edits not yet saved reach the file, bytes of a 260-byte record
// past the known 240 travel with their user, and a trailing piece shorter than a record is
// dropped.
TEST_F(PackTest, WritesUnsavedEditsLongRecordsAndWholeRecordsOnly) {
    UserFileBuilder b(260);
    b.add("One");
    b.add("Two").set(field::flags, bit::del);
    b.add("Three");
    // Numbers the bytes from 240 on in each record, so that a pack copying only the first 240
    // bytes, or taking them from another user, gives a mismatch.
    for (qsizetype k = 0; k < b.bytes().size(); ++k)
        if (k % 260 >= 240)
            b.bytes()[k] = char(k);
    load(b.bytes() + QByteArray("partial record"));
    // The edit is made in memory only and refreshEntry brings the list entry up to date; no save
    // comes between, so the pack itself has to write it.
    state.record(2).setText(field::name, "Edited");
    refreshEntry(state, 2);
    const QByteArray image = state.image;

    packUsers(state);

    const QByteArray packed = userFile();
    // Two records of 260 bytes; the 14 bytes of the partial record are gone.
    ASSERT_EQ(packed.size(), 520);
    EXPECT_EQ(packed.left(260), image.left(260));
    EXPECT_EQ(packed.mid(260), image.mid(520, 260));
    EXPECT_EQ(state.record(1).text(field::name), "Edited");
    EXPECT_EQ(state.modified, 0);
}

// The length of all records is read from byte 161 of the first one, in units of 20 bytes. Once
// First is dropped, Second leads the file with a 0 there, which would be read as 180-byte records,
// so the pack has to put 13 (13 times 20 is 260) into it.
TEST_F(PackTest, NewFirstRecordCarriesTheRecordLength) {
    UserFileBuilder b(260);
    b.add("First").set(field::flags, bit::del);
    b.add("Second"); // its length byte is 0, as the board leaves it after the first record
    b.add("Third");
    load(b);
    const QByteArray before = userFile();

    packUsers(state);

    const QByteArray packed = userFile();
    ASSERT_EQ(packed.size(), 520);
    EXPECT_EQ(packed[161], 13);
    QByteArray expected = before.mid(260);
    expected[161] = 13;
    EXPECT_EQ(packed, expected); // that one byte is the only change
    EXPECT_EQ(state.recordLength, 260);
    EXPECT_EQ(state.userCount, 2);
}

// With nothing to drop the pack still acts as a full save: both records stay and the unsaved
// credit reaches the file.
TEST_F(PackTest, NoFlaggedUserRewritesEveryRecord) {
    UserFileBuilder b;
    b.add("A");
    b.add("B");
    load(b);
    state.record(0).set(field::credit, 77);
    refreshEntry(state, 0);
    packUsers(state);
    EXPECT_EQ(userFile().size(), 480);
    EXPECT_EQ(state.record(0).get(field::credit), 77);
    EXPECT_EQ(state.modified, 0);
}

// Another program packed or reordered the file after the load: both forms refuse and write
// nothing, since the list's records would go over other users.
TEST_F(PackTest, FileReorganisedSinceTheLoadIsRefused) {
    // Two kinds of change are tried: the file cut to its first two users, and First and Third
    // exchanged with the size unchanged. The second shows that comparing sizes alone is not
    // enough.
    threeUsersAndFourAreas();
    const QByteArray loaded = userFile();
    QByteArray reordered = loaded;
    reordered.replace(0, 240, loaded.mid(480, 240));
    reordered.replace(480, 240, loaded.left(240));
    // Third now leads the file and needs the length byte: 12 times 20 gives 240. Without it the
    // file would be read with another record length, and the refusal would not be about the order
    // of the users.
    reordered[field::structLen.offset] = 12;
    for (const QByteArray& other : {loaded.left(480), reordered}) {
        ASSERT_TRUE(writeFile(state.settings.userBbs, other));
        // Taken after the foreign file is in place, so it records that file as the one to be left
        // alone.
        const auto before = snapshot();
        ui.clear();
        EXPECT_FALSE(packUsersQuiet(state));
        EXPECT_TRUE(ui.shown.empty());
        EXPECT_EQ(snapshot(), before);

        ui.answers = {Answer::Yes}; // to the size question of the shorter file
        packUsers(state);
        ASSERT_FALSE(ui.shown.empty());
        EXPECT_EQ(ui.shown.back().title, "Zarn/PM - Pack & Save, Oops!");
        EXPECT_TRUE(ui.shown.back().text.contains("Revert"));
        EXPECT_TRUE(ui.shown.back().text.contains("it was not packed"));
        EXPECT_EQ(snapshot(), before);
        // The flagged user is still in the list, so the pack stays outstanding after the refusal.
        EXPECT_EQ(state.anyDeleted, 1);
    }
}

// The board added a caller and rewrote another since the load: both forms pack the file as it
// is now, with the sysop's edits, and keep the new caller. The interactive form asks first.
TEST_F(PackTest, UsersTheBoardAddedAreKept) {
    // Each pass sets the files and the list up afresh, as the pack of the pass before has changed
    // both.
    for (const bool quiet : {true, false}) {
        SCOPED_TRACE(quiet);
        threeUsersAndFourAreas();
        state.record(2).set(field::credit, 40); // Third, by the sysop
        refreshEntry(state, 2);
        UserFileBuilder board;
        // Starts from the file on disk, not from state.image, so the sysop's credit of 40 is
        // absent from the board's version and can only come from the list.
        board.bytes() = userFile();
        board.at(0).set(field::timesCalled, 8); // First logged on
        board.add("New caller").set(field::lastReadPtr, 9);
        ASSERT_TRUE(board.writeTo(state.settings.userBbs));
        ui.clear();
        if (quiet) {
            EXPECT_TRUE(packUsersQuiet(state));
            EXPECT_TRUE(ui.shown.empty());
        } else {
            ui.answers = {Answer::Yes};
            packUsers(state);
            EXPECT_EQ(ui.messages(), QStringList{"Zarn/PM - Pack & Save|User file size has "
                                                 "changed, pack anyway?"});
        }
        const QByteArray packed = userFile();
        ASSERT_EQ(packed.size(), 3 * 240);
        UserFileBuilder expected;
        expected.bytes() = board.bytes();
        expected.at(2).set(field::credit, 40);
        // Worked out from the board's four records with the sysop's credit put into Third. Leaving
        // out bytes 240 to 479 drops Second, so First keeps timesCalled 8 and the new caller ends
        // up third.
        EXPECT_EQ(packed, expected.bytes().left(240) + expected.bytes().mid(480));
        EXPECT_EQ(state.userCount, 3);
        EXPECT_EQ(state.modified, 0);
    }
}

TEST_F(PackTest, ActiveBoardRefusesBothForms) {
    threeUsersAndFourAreas();
    // Put in place before the snapshot, so that it counts as part of the state to be preserved.
    ASSERT_TRUE(writeFile(path("max/ACTIVE01.BBS"), "1"));
    const auto before = snapshot();

    // The quiet form shows no box, so its reason goes out as a warning; the interactive form gives
    // it in a box instead.
    EXPECT_FALSE(packUsersQuiet(state));
    EXPECT_TRUE(ui.shown.empty());
    ASSERT_EQ(ui.warnings.size(), 1); // the runner's standard error says why
    EXPECT_TRUE(ui.warnings[0].contains("the board is active")) << qPrintable(ui.warnings[0]);
    packUsers(state);
    EXPECT_EQ(ui.messages(), QStringList{"Zarn/PM Professional|Maximus activity detected, "
                                         "operation not completed.\n\n"});
    EXPECT_EQ(snapshot(), before);
}

// The plain success of the quiet form: it returns true, shows no box and leaves the list holding
// the two users that are in the file.
TEST_F(PackTest, QuietFormPacksAndReloads) {
    threeUsersAndFourAreas();
    EXPECT_TRUE(packUsersQuiet(state));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(state.userCount, 2);
    EXPECT_EQ(userFile().size(), 480);
}

TEST_F(PackTest, KeepsTheUserFilesPermissions) {
    threeUsersAndFourAreas();
    const QByteArray file = QFile::encodeName(state.settings.userBbs);
    // The pack puts a new file in the old one's place, so the mode has to be carried over;
    // otherwise it would follow the process's defaults.
    ASSERT_EQ(::chmod(file.constData(), 0640), 0);
    packUsers(state);
    struct stat st {};
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    // The mask drops the file type bits that stat returns along with the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(state.userCount, 2);
}

// Owner, group and mode as the board's account and a sysop's group give them, and an extended
// attribute: the packed file has them all.
TEST_F(PackTest, KeepsOwnerGroupModeAndExtendedAttributes) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file another owner needs root";
    threeUsersAndFourAreas();
    const QByteArray file = QFile::encodeName(state.settings.userBbs);
    ASSERT_EQ(::chown(file.constData(), 5002, 5001), 0);
    ASSERT_EQ(::chmod(file.constData(), 0640), 0);
    // The length of 4 stores the letters without a NUL. A refusal here is remembered rather than
    // failing the test, and the attribute check further down is then left out.
    const bool withAttribute =
        ::setxattr(file.constData(), "user.zarn-test", "kept", 4, 0) == 0;

    packUsers(state);

    struct stat st {};
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 5002u);
    EXPECT_EQ(st.st_gid, 5001u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (withAttribute) { // not every file system keeps user attributes
        // Zeroed and longer than the 4 bytes stored, so that the value read back ends in a NUL and
        // can be compared as a string.
        char value[8] = {};
        EXPECT_EQ(::getxattr(file.constData(), "user.zarn-test", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
    EXPECT_EQ(state.userCount, 2);
    EXPECT_TRUE(ui.shown.empty());
}

// Acts as another user until it goes, as a sysop who is not the board's account would.
class ActingAs {
public:
    // Only the effective user changes. The real user stays root, which is what lets the destructor
    // switch back.
    explicit ActingAs(uid_t uid) { m_ok = ::seteuid(uid) == 0; }
    ~ActingAs() {
        // Goes back only if the switch took place. EXPECT is used because a fatal ASSERT cannot
        // stand in a destructor.
        if (m_ok)
            EXPECT_EQ(::seteuid(0), 0);
    }
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// A sysop (uid 5002) packs a file of the board's account (5001:5001, writable by everyone):
// the packed file would be the sysop's. The macro form refuses with the reason, the menu's
// asks first, and only a Yes packs.
TEST_F(PackTest, AnOwnerThatCannotBeKeptIsAskedAboutOrRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file another owner needs root";
    threeUsersAndFourAreas();
    const QByteArray file = QFile::encodeName(state.settings.userBbs);
    // Uid 5002 needs write permission on the directory to create the new file there and rename it
    // over the old one; permission on the user file alone would not do.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    ASSERT_EQ(::chown(file.constData(), 5001, 5001), 0);
    ASSERT_EQ(::chmod(file.constData(), 0666), 0);
    const auto before = snapshot();
    const QByteArray image = state.image;

    {
        // The inner block limits how long the sysop's identity lasts: at its end the process is
        // root again, also when an ASSERT leaves the test early.
        const ActingAs sysop(5002);
        ASSERT_TRUE(sysop.ok());
        EXPECT_FALSE(packUsersQuiet(state));
        EXPECT_TRUE(ui.shown.empty());
        ASSERT_FALSE(ui.warnings.isEmpty());
        EXPECT_TRUE(ui.warnings.join(" ").contains("the owner 5001, the group 5001"))
            << ui.warnings.join(" ").toStdString();
        EXPECT_EQ(snapshot(), before);

        // After a No, both the disk and the image in memory must be as before, so that the same
        // pack can be asked for again below.
        ui.answers = {Answer::No};
        packUsers(state);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].question);
        EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Pack & Save");
        EXPECT_TRUE(ui.shown[0].text.contains("the owner 5001")) << ui.shown[0].text.toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(state.image, image);

        ui.clear();
        ui.answers = {Answer::Yes};
        packUsers(state);
    }
    EXPECT_EQ(state.userCount, 2);
    EXPECT_EQ(userFile().size(), 480);
    struct stat st {};
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    // The Yes accepted the change of owner: the file now belongs to the uid that packed it.
    EXPECT_EQ(st.st_uid, 5002u);
}

// The pack has to work on the link's target. Renaming the new file over the link itself would put
// an ordinary file there and leave real.bbs with all three users.
TEST_F(PackTest, PacksTheFileALinkNamesAndKeepsTheLink) {
    threeUsersAndFourAreas();
    const QString real = path("real.bbs");
    ASSERT_TRUE(QFile::rename(state.settings.userBbs, real));
    ASSERT_TRUE(QFile::link(real, state.settings.userBbs));

    packUsers(state);

    EXPECT_TRUE(QFileInfo(state.settings.userBbs).isSymLink());
    EXPECT_EQ(readFile(real).size(), 480);
    EXPECT_EQ(state.userCount, 2);
}

// One way for a pack to fail: the faults to inject, whether another process holds the file, and
// how the message then begins. The name becomes part of the test's name.
struct PackFailure {
    const char* name;
    FileFaults faults;
    bool lockedByOther;
    const char* message; // what the interactive form's box begins with
};

constexpr const char* kRestored = "Error writing user file! Old user file restored.";

class PackFailureTest : public PackTest, public ::testing::WithParamInterface<PackFailure> {};

// Whatever fails, the user file and every lastread file keep every byte and the list stays.
TEST_P(PackFailureTest, LeavesEveryFileAndTheListAsTheyWere) {
    threeUsersAndFourAreas();
    // An unsaved edit, so the checks below can tell whether a failed pack drops it or wrongly
    // marks it as saved.
    state.record(0).set(field::credit, 5);
    refreshEntry(state, 0);
    const QByteArray image = state.image;
    const QByteArray original = userFile();
    auto before = snapshot();

    // Nothing is reloaded between the two passes, so the interactive pass also depends on the
    // quiet one having left files and list intact.
    for (const bool quiet : {false, true}) {
        ui.clear();
        // Held until the end of the pass, so the lock covers the whole pack and is gone before the
        // next pass begins.
        std::optional<ForeignLock> other;
        if (GetParam().lockedByOther)
            other.emplace(state.settings.userBbs);
        setFileFaults(GetParam().faults);
        if (quiet) {
            EXPECT_FALSE(packUsersQuiet(state));
        } else {
            packUsers(state);
        }
        // Faults go off before the checks, so that they cannot disturb the reading of the files.
        setFileFaults(std::nullopt);

        auto after = snapshot();
        // The backup is left out of the comparison because a pack that fails later has already
        // made it; its content is checked separately below.
        after.erase(path("USER.BAK"));
        before.erase(path("USER.BAK"));
        EXPECT_EQ(after, before);
        if (QFileInfo::exists(path("USER.BAK"))) { // none when the file could not be opened
            EXPECT_EQ(readFile(path("USER.BAK")), original);
        }
        EXPECT_EQ(state.image, image);
        EXPECT_EQ(state.modified, 1);
        EXPECT_EQ(state.anyDeleted, 1);
        EXPECT_EQ(state.entries[0].changed, 1);
        if (quiet) {
            EXPECT_TRUE(ui.shown.empty());
        } else {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].title, "Zarn/PM - Pack & Save, Oops!");
            EXPECT_TRUE(ui.shown[0].text.startsWith(GetParam().message))
                << ui.shown[0].text.toStdString();
            // A full disk or a failed flush names the file it could not write.
            EXPECT_TRUE(ui.shown[0].text.contains(QDir::toNativeSeparators(state.settings.userBbs)))
                << ui.shown[0].text.toStdString();
        }
    }
}

// FileFaults takes, in order, the file, a failing open, the number of bytes that can be written, a
// failing flush and a failing rename. An empty limit means none, while 0 lets nothing through. The
// 300 covers the first 240-byte record and 60 bytes of the second, so the failure comes in the
// middle of a record.
INSTANTIATE_TEST_SUITE_P(
    Faults, PackFailureTest,
    ::testing::Values(
        PackFailure{"OpenFails", {"USER.BBS", true, {}}, false, "The user file "},
        PackFailure{"LockedByAnotherProcess", {}, true, "The user file "},
        PackFailure{"NothingWritten", {"USER.BBS", false, 0}, false, kRestored},
        PackFailure{"SecondRecordCutShort", {"USER.BBS", false, 300}, false, kRestored},
        PackFailure{"FlushFails", {"USER.BBS", false, {}, true}, false, kRestored},
        PackFailure{"RenameFails", {"USER.BBS", false, {}, false, true}, false, kRestored}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
