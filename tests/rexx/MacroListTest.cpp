#include "rexx/MacroList.h"
#include "RecordingOperator.h"
#include "UserFileBuilder.h"
#include "rexx/MacroBitmap.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zarn;

namespace {

struct Expected {
    int slot;
    const char* path;
    const char* title;
    const char* bitmap; // nullptr: the line names none
};

struct ListCase {
    const char* name;
    QByteArray text;
    int used; // slots with a path or a title
    std::vector<Expected> slots;
};

const QByteArray kLong511 = QByteArray("m.cmd ") + QByteArray(505, 'T');
const QByteArray kPath260(260, 'p');

std::vector<ListCase> listCases() {
    QByteArray twelve;
    for (int i = 0; i < 12; ++i)
        twelve += "macro" + QByteArray::number(i) + ".cmd\n";
    return {
        {"TwelveLinesFillTen",
         twelve,
         10,
         {{0, "macro0.cmd", kDefaultMacroTitle, nullptr},
          {9, "macro9.cmd", kDefaultMacroTitle, nullptr}}},
        {"CommentsAndEmptyLinesTakeNoSlot",
         "; a comment\n\na.cmd First\n;b.cmd no\n\r\nb.cmd\n",
         2,
         {{0, "a.cmd", "First", nullptr}, {1, "b.cmd", kDefaultMacroTitle, nullptr}}},
        {"PathAlone", "only.cmd", 1, {{0, "only.cmd", kDefaultMacroTitle, nullptr}}},
        {"BitmapAndTitle",
         "run.cmd *pics/run.bmp Run the thing\n",
         1,
         {{0, "run.cmd", "Run the thing", "pics/run.bmp"}}},
        {"BitmapWithoutTitle",
         "run.cmd *run.bmp   \n",
         1,
         {{0, "run.cmd", kDefaultMacroTitle, "run.bmp"}}},
        {"TitleKeepsTrailingSpacesNotLeadingOnes",
         "x.cmd \t   Spaced out   \r\n",
         1,
         {{0, "x.cmd", "Spaced out   ", nullptr}}},
        {"StarInsideTheTitleIsText",
         "x.cmd Note *not a bitmap\n",
         1,
         {{0, "x.cmd", "Note *not a bitmap", nullptr}}},
        {"LeadingBlankGivesAnEmptyPathButTakesASlot",
         "  Title only\nnext.cmd\n",
         2,
         {{0, "", "Title only", nullptr}, {1, "next.cmd", kDefaultMacroTitle, nullptr}}},
        {"TitleCutAtEightyCharacters",
         "x.cmd " + QByteArray(100, 'A') + "\n",
         1,
         {{0, "x.cmd",
           "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
           nullptr}}},
        // 511 characters and the line feed: the line feed alone is the next, empty, read.
        {"LineOf511Characters",
         kLong511 + "\nnext.cmd\n",
         2,
         {{1, "next.cmd", kDefaultMacroTitle, nullptr}}},
        // A longer line goes on as the next slot.
        {"LongerLineContinuesAsTheNextLine",
         kLong511 + "rest.cmd Rest\n",
         2,
         {{1, "rest.cmd", "Rest", nullptr}}},
        {"PathCutAt260",
         QByteArray(300, 'p') + " T\n",
         1,
         {{0, kPath260.constData(), "T", nullptr}}},
        {"NoFinalLineFeed", "a.cmd A", 1, {{0, "a.cmd", "A", nullptr}}},
        {"Empty", "", 0, {}},
    };
}

class MacroListTable : public ::testing::TestWithParam<ListCase> {};

TEST_P(MacroListTable, ReadsTheSlots) {
    const ListCase& c = GetParam();
    const MacroSlots slots = loadMacroList(QByteArrayView(c.text));
    int used = 0;
    for (const MacroSlot& s : slots)
        used += !s.path.isEmpty() || !s.title.isEmpty();
    EXPECT_EQ(used, c.used);
    for (const Expected& e : c.slots) {
        const MacroSlot& s = slots[std::size_t(e.slot)];
        EXPECT_EQ(s.path, QString::fromLatin1(e.path)) << "slot " << e.slot;
        EXPECT_EQ(s.title, QString::fromLatin1(e.title)) << "slot " << e.slot;
        if (e.bitmap)
            EXPECT_EQ(s.bitmapFile.value_or("<none>"), QString::fromLatin1(e.bitmap));
        else
            EXPECT_FALSE(s.bitmapFile);
        EXPECT_TRUE(s.bitmap.isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, MacroListTable, ::testing::ValuesIn(listCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MacroListLongLine, The511CharacterReadKeepsTheWholeTitle) {
    const MacroSlots slots = loadMacroList(QByteArrayView(kLong511 + "\n"));
    EXPECT_EQ(slots[0].path, "m.cmd");
    EXPECT_EQ(slots[0].title, QString(80, u'T'));
}

// A 2 x 1 picture, 24 bits, with the 12-byte header.
QByteArray smallBitmap() {
    QByteArray b("BM");
    const auto u16 = [&](int v) { b.append(char(v & 255)).append(char(v >> 8)); };
    const auto u32 = [&](int v) { u16(v & 0xFFFF), u16(v >> 16); };
    u32(14 + 12 + 8);
    u32(0);
    u32(26);
    u32(12);
    u16(2);
    u16(1);
    u16(1);
    u16(24);
    b.append("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);
    return b;
}

TEST(MacroListFile, LoadsPicturesAndBeepsOnceForEachOneThatCannotBeLoaded) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ASSERT_TRUE(test::writeFile("good.bmp", smallBitmap()));
    ASSERT_TRUE(test::writeFile("icon.ico", "IC" + smallBitmap().mid(2)));
    ASSERT_TRUE(test::writeFile("ZARNPM.RXD", "a.cmd *good.bmp Good\nb.cmd *missing.bmp\n"
                                              "c.cmd *icon.ico Icon\nd.cmd Plain\n"));
    test::RecordingOperator ui;
    const MacroSlots slots = loadMacroList(QStringLiteral("ZARNPM.RXD"), &ui);
    QDir::setCurrent(previous);

    EXPECT_EQ(slots[0].bitmap.size(), QSize(2, 1));
    EXPECT_EQ(slots[0].bitmap.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(slots[1].bitmap.isNull());
    EXPECT_EQ(slots[1].title, kDefaultMacroTitle);
    EXPECT_TRUE(slots[2].bitmap.isNull());
    EXPECT_TRUE(slots[3].bitmap.isNull());
    ASSERT_EQ(ui.tones.size(), 2u);
    EXPECT_EQ(ui.tones[0], std::make_pair(150, 150));
}

TEST(MacroListFile, AMissingListGivesNoMacros) {
    test::RecordingOperator ui;
    const MacroSlots slots = loadMacroList(QStringLiteral("/nonexistent/ZARNPM.RXD"), &ui);
    for (const MacroSlot& s : slots)
        EXPECT_TRUE(s.path.isEmpty());
    EXPECT_EQ(ui.beeps, 0);
}

TEST(MacroListFile, AFifoInThePlaceOfTheListOrAPictureIsNotWaitedOn) {
    QTemporaryDir dir;
    const QString list = dir.filePath("ZARNPM.RXD");
    const QString picture = dir.filePath("slot.bmp");
    ASSERT_EQ(::mkfifo(list.toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(picture.toLocal8Bit().constData(), 0600), 0);
    test::RecordingOperator ui;
    for (const MacroSlot& s : loadMacroList(list, &ui))
        EXPECT_TRUE(s.path.isEmpty());
    EXPECT_TRUE(loadMacroBitmap(picture).isNull());
}

} // namespace
