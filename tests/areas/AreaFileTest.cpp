/*
 * Checks how area files are cut into records and which names reach the editor's two lists. Files
 * are built in memory, written to AREA.DAT and loaded through loadFileAreas() and loadMsgAreas(),
 * and the messages caught by ui show whether an open failed. The numbers in the tests follow from
 * the layout: a read takes a block of 1120 bytes, the message path starts at byte 50 and the file
 * path at byte 398.
 */
#include "areas/AreaFile.h"
#include "AreaFileBuilder.h"
#include "UserFileFixture.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zarn;

namespace {

class AreaFileTest : public test::TempUserFileTest {
protected:
    void SetUp() override {
        // Both settings name the same file, so one write() feeds both lists; a test that wants
        // them apart changes one setting.
        state.settings.fileAreas = dir.filePath("AREA.DAT");
        state.settings.msgAreas = dir.filePath("AREA.DAT");
    }
    void write(const QByteArray& bytes) {
        ASSERT_TRUE(test::writeFile(dir.filePath("AREA.DAT"), bytes));
    }
    void loadBoth() {
        loadFileAreas(state);
        loadMsgAreas(state);
    }
    // Ten numbered records and one more without paths. Area3 and Area5 have both paths and belong
    // in both lists; Area8 and Neither have none and belong in neither.
    static std::vector<AreaRecord> tenAreas() {
        // Message paths on 0-6, file paths on 3, 5, 7, 9.
        std::vector<AreaRecord> areas;
        for (int k = 0; k < 10; ++k) {
            AreaRecord r;
            r.name = "Area" + QByteArray::number(k);
            if (k < 7)
                r.msgPath = "/bbs/msg/" + r.name;
            if (k == 3 || k == 5 || k == 7 || k == 9)
                r.filePath = "/bbs/files/" + r.name;
            areas.push_back(r);
        }
        areas.push_back({0, "Neither", 0, {}, {}});
        return areas;
    }
};

std::vector<QByteArray> names(std::initializer_list<int> ks) {
    std::vector<QByteArray> out;
    for (const int k : ks)
        out.push_back("Area" + QByteArray::number(k));
    return out;
}

// The block is filled with 0xEE so that untouched bytes show. Numbers are stored low byte first:
// 1200 is 0x04B0 and appears as B0 04. A text too long for its field is cut to leave room for the
// NUL, so 50 letters become 39 in the 40-byte name and 800 become 721 in the last 722 bytes.
TEST(AreaRecordTest, WritesAndReadsEveryFieldAtItsOffset) {
    QByteArray block(1120, '\xEE');
    const AreaRecord r{1200, QByteArray(50, 'n'), 0x0102, "/msg/path", QByteArray(800, 'f')};
    writeAreaRecord(block, 0, r);
    EXPECT_EQ(block.size(), 1120);
    EXPECT_EQ(block.mid(4, 2), QByteArray("\xB0\x04", 2));
    EXPECT_EQ(block.mid(8, 40), QByteArray(39, 'n') + '\0');
    EXPECT_EQ(block.mid(48, 2), QByteArray("\x02\x01", 2));
    EXPECT_EQ(block.mid(50, 10), QByteArray("/msg/path\0", 10));
    EXPECT_EQ(block[60], '\xEE'); // past the NUL: left alone
    EXPECT_EQ(block.mid(398, 722), QByteArray(721, 'f') + '\0');

    const AreaRecord back = parseAreaRecord(block);
    EXPECT_EQ(back.structLen, 1200);
    EXPECT_EQ(back.name, QByteArray(39, 'n'));
    EXPECT_TRUE(back.isBaseFile());
    EXPECT_EQ(back.msgPath, "/msg/path");
    EXPECT_EQ(back.filePath, QByteArray(721, 'f'));
}

TEST_F(AreaFileTest, ListsNamesOfAreasWithEachSectionInFileOrder) {
    write(test::buildAreaFile(tenAreas(), 1200));
    loadBoth();
    EXPECT_EQ(state.msgAreas, names({0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(state.fileAreas, names({3, 5, 7, 9}));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(AreaFileTest, ShortLastBlockIsNotRead) {
    QByteArray bytes = test::buildAreaFile(tenAreas(), 1200);
    // Record 9 starts at byte 10800 and has 1119 bytes left, so Area9 drops out of the file areas
    // while 3, 5 and 7 stay.
    bytes.truncate(9 * 1200 + 1119); // record 9 lacks one byte of its block
    write(bytes);
    loadBoth();
    EXPECT_EQ(state.fileAreas, names({3, 5, 7}));
}

TEST_F(AreaFileTest, OddRecordLengthsStillEnd) {
    // A length of 0 reads the first record only; a length below the block steps by it and
    // uses only the record's own bytes.
    const std::vector<AreaRecord> areas = {{0, "One", 0, "/m1", "/f1"}, {0, "Two", 0, "/m2", {}}};
    QByteArray zeroLength = test::buildAreaFile(areas, 1200);
    // Bytes 4 and 5 are the first record's length field, from which the step through the file is
    // taken.
    zeroLength[4] = zeroLength[5] = '\0';
    write(zeroLength);
    loadBoth();
    EXPECT_EQ(state.msgAreas, std::vector<QByteArray>{"One"});
    EXPECT_EQ(state.fileAreas, std::vector<QByteArray>{"One"});

    QByteArray small = test::buildAreaFile(areas, 300);
    // The zeros make sure that a full 1120-byte block can still be read at the second short
    // record. Read as records themselves, they have empty paths and add no names.
    small.append(2000, '\0');
    write(small);
    loadBoth();
    EXPECT_EQ(state.msgAreas, (std::vector<QByteArray>{"One", "Two"}));
    EXPECT_TRUE(state.fileAreas.empty()); // file paths lie past the records' own 300 bytes
}

TEST_F(AreaFileTest, MissingFileReportsOnlyThatList) {
    write(test::buildAreaFile(tenAreas(), 1200));
    state.settings.msgAreas = dir.filePath("MISSING.DAT");
    loadBoth();
    EXPECT_EQ(state.fileAreas.size(), 4u);
    EXPECT_TRUE(state.msgAreas.empty());
    EXPECT_EQ(ui.messages(), QStringList{"Zarn/PM - Oops, error loading message area data!|An "
                                         "error occurred opening message area data file."});

    // Clearing first means the next comparison sees the message of this one load alone.
    ui.clear();
    state.settings.fileAreas = dir.filePath("MISSING.DAT");
    loadFileAreas(state);
    EXPECT_TRUE(state.fileAreas.empty());
    EXPECT_EQ(ui.messages(), QStringList{"Zarn/PM - Oops, error loading file area data!|An error "
                                         "occurred opening file area data file."});
}

TEST_F(AreaFileTest, EmptyOrTinyFileGivesEmptyLists) {
    // 1119 bytes is one short of a block. Neither file holds a record, yet both open, so no
    // message is expected.
    for (const QByteArray& bytes : {QByteArray(), QByteArray(1119, 'x')}) {
        write(bytes);
        loadBoth();
        EXPECT_TRUE(state.msgAreas.empty());
        EXPECT_TRUE(state.fileAreas.empty());
        EXPECT_TRUE(ui.shown.empty());
    }
}

TEST_F(AreaFileTest, WhatIsNotARegularFileGivesTheOpenMessage) {
    // A FIFO with no writer used to block the open for good.
    const QString fifo = dir.filePath("FIFO.DAT");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& path : {dir.path(), fifo}) {
        ui.clear();
        state.settings.msgAreas = path;
        loadMsgAreas(state);
        EXPECT_TRUE(state.msgAreas.empty());
        EXPECT_EQ(ui.messages(), QStringList{"Zarn/PM - Oops, error loading message area data!|An "
                                             "error occurred opening message area data file."});
    }
}

TEST_F(AreaFileTest, ATinyRecordLengthStepsByNoLessThanARecordThatCanNameAnArea) {
    // A length field of 1 once meant one step, and one 1120-byte read, per byte of the file.
    const std::vector<AreaRecord> areas = {{0, "One", 0, "/m1", "/f1"}};
    for (const std::uint16_t structLen : {1, 50}) {
        QByteArray bytes = test::buildAreaFile(areas, 1200);
        bytes[4] = char(structLen);
        // Both bytes of the field are set, as a leftover high byte would change the length: 0x04
        // above a low byte of 1 would make 1025.
        bytes[5] = 0;
        bytes.append(100000, 'x');
        AreaFileReader reader;
        reader.openBytes(bytes);
        AreaRecord record;
        std::size_t records = 0;
        while (reader.next(record)) {
            ++records;
            EXPECT_TRUE(record.msgPath.isEmpty()); // a record this short holds no path
            EXPECT_TRUE(record.filePath.isEmpty());
        }
        // Either length steps by 51, the offset 50 of the message path plus one byte. Records
        // start at 0, 51, 102 and so on while a whole block fits: in a file of 101200 bytes,
        // 100080 / 51 gives 1962, and the record at 0 makes it 1963.
        EXPECT_EQ(records, (std::size_t(bytes.size()) - 1120) / 51 + 1) << structLen;
        write(bytes);
        loadBoth();
        EXPECT_TRUE(state.msgAreas.empty());
        EXPECT_TRUE(state.fileAreas.empty());
    }
}

} // namespace
