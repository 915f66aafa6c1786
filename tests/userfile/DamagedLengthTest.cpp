#include "StoreFixture.h"
#include "edit/EditorStore.h"
#include "rexx/MacroCommands.h"
#include "userfile/PackUsers.h"
#include "userfile/RecordCheck.h"

using namespace zarn;
using namespace zarn::test;

namespace {

// 100 users of 240 bytes as the board writes them: names, slots, and the length byte in every
// record (as the sample board has it) or in the first only (as the builder has it).
QByteArray boardFile(bool lengthInEveryRecord) {
    UserFileBuilder b;
    for (int i = 0; i < 100; ++i) {
        UserRecord r = b.add(QByteArray("Caller number ") + QByteArray::number(i));
        r.setText(field::location, "Somewhere");
        r.set(field::lastReadPtr, std::uint16_t(i));
        if (lengthInEveryRecord)
            r.set(field::structLen, 12);
    }
    b.at(7).set(field::flags, bit::del);
    return b.bytes();
}

// Files the board writes read as its records.
TEST(RecordCheck, BoardFilesPass) {
    UserFileBuilder longRecords(260);
    longRecords.add("A");
    longRecords.add("B").set(field::structLen, 13);
    UserFileBuilder shortRecords(180);
    shortRecords.add("A");
    shortRecords.add("B");
    const QByteArray files[] = {
        {},
        boardFile(true),
        boardFile(false),
        boardFile(true) + QByteArray("a partial record"),
        longRecords.bytes(),
        shortRecords.bytes(),
    };
    for (const QByteArray& file : files)
        EXPECT_EQ(implausibleRecords(file), QString()) << file.size();
}

struct Damage {
    const char* name;
    int lengthByte;          // what byte 161 of the first record becomes
    bool lengthInEveryRecord;
    qsizetype keep;          // bytes of the file kept (0: all)
    const char* reason;      // the start of what is wrong
};

class DamagedLength : public StoreFixture, public ::testing::WithParamInterface<Damage> {};

// A damaged length byte makes the file read as records cut at the wrong places: the load
// warns, and Pack & Save (both forms), Sort and Append Record refuse and write nothing.
TEST_P(DamagedLength, IsFoundAtLoadAndRefusesPackSortAndAppend) {
    const Damage& d = GetParam();
    QByteArray file = boardFile(d.lengthInEveryRecord);
    file[field::structLen.offset] = char(d.lengthByte);
    if (d.keep)
        file.truncate(d.keep);
    EXPECT_TRUE(implausibleRecords(file).startsWith(d.reason)) << implausibleRecords(file).toStdString();
    load(file); // which forgets what the load showed: it is loaded again
    loadUserFile(state);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Zarn/PM - User file damaged?");
    EXPECT_TRUE(ui.shown[0].text.contains(d.reason)) << ui.shown[0].text.toStdString();
    const auto before = snapshot();

    ui.clear();
    packUsers(state);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("it was not packed")) << ui.shown[0].text.toStdString();
    EXPECT_FALSE(packUsersQuiet(state));
    EXPECT_FALSE(sortUsersForMacro(state, MacroSortKeys{}));
    ui.clear();
    appendUserRecord(state, {});
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("no record was appended"))
        << ui.shown[0].text.toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(userFile(), file);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, DamagedLength,
    ::testing::Values(
        // The case: 12 became 13, and 240-byte records read as 260-byte ones.
        Damage{"ThirteenInEveryRecord", 13, true, 0, "record "},
        Damage{"ThirteenInTheFirstOnly", 13, false, 0, "record "},
        Damage{"ZeroInEveryRecord", 0, true, 0, "record "},
        Damage{"One", 1, true, 0, "the length byte of its first record (offset 161) is 1"},
        Damage{"LongerThanTheFile", 255, false, 3000, "it holds 3000 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
