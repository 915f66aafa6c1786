#include "MacroFixture.h"

#include "rexx/RexxInterpreter.h"
#include "userfile/Dates.h"

using namespace zarn;
using zarn::test::MacroFixture;
using zarn::test::UserFileBuilder;

namespace {

const CalendarDate kToday{2026, 12, 21};

PackedStamp dateStamp(CalendarDate d) {
    PackedStamp s;
    setStampDate(s.date, d.day, d.month, d.year);
    return s;
}

CalendarDate daysFromToday(int days) {
    return fromDayNumber(dayNumber(kToday) + days);
}

UserFileBuilder queryUsers() {
    UserFileBuilder b;
    UserRecord john = b.add("John Smith");
    john.setText(field::alias, "Johnny");
    john.setText(field::location, "Springfield");
    john.setText(field::phone, "555-0100");
    john.setText(field::password, "secret");
    john.setText(field::lastMsgArea, "MUF");
    john.setText(field::lastFileArea, "UPLOADS");
    john.set(field::priv, 9);
    john.set(field::bits, 0x40);
    john.set(field::protocol, -1);
    john.set(field::nulls, 0xFF);
    john.set(field::extra, -1);
    john.set(field::uploads, 0xFFFFFFFFu);
    john.set(field::downloads, 12u);
    john.set(field::downloadsToday, 3u);
    john.set(field::screenWidth, 80);
    john.set(field::screenLength, 24);
    john.set(field::flags, std::uint16_t(bit::del | bit::perm | 0x100));
    john.set(field::keys, 0x105u);
    john.set(field::lastReadPtr, 65535);
    john.set(field::timesCalled, 1234);
    john.set(field::timeToday, 45);
    john.set(field::credit, 100);
    john.set(field::debit, 7);
    john.set(field::language, 3);
    john.set(field::compressor, 250);

    UserRecord mary = b.add("Mary Jones");
    mary.setText(field::alias, "Bob the Builder");
    mary.set(field::helpLevel, 2);
    mary.set(field::video, 2);
    mary.set(field::priv, 10);
    mary.set(field::bits, 0x01 | 0x04 | 0x20 | 0x80);
    mary.set(field::bits2, 0xFFFF);
    mary.set(field::expiryFlags, 0x06);
    mary.set(field::expiryMinutes, 90u);
    mary.set(field::expiryPriv, 0);
    PackedStamp call;
    setStampDate(call.date, 15, 3, 1995);
    setStampTime(call.time, 14, 5, 31);
    mary.setStamp(field::lastCall, call);

    UserRecord bob = b.add("Bob");
    bob.set(field::helpLevel, 32);
    bob.set(field::video, 3);
    bob.set(field::expiryFlags, 0x01 | 0x08 | 0x04);
    bob.setStamp(field::expiryDate, dateStamp(daysFromToday(-3)));

    UserRecord dora = b.add("Dora");
    dora.set(field::expiryFlags, 0x01 | 0x04);
    dora.set(field::expiryPriv, 2);
    dora.setStamp(field::expiryDate, dateStamp(daysFromToday(30)));

    UserRecord eve = b.add("Eve");
    eve.set(field::expiryFlags, 0x01);
    eve.setStamp(field::expiryDate, dateStamp(kToday));
    return b;
}

struct QueryCase {
    const char* expression;
    const char* expected;
};

class QueryFunctions : public ::testing::TestWithParam<QueryCase> {
protected:
    MacroFixture f;
    void SetUp() override {
        setFixedToday(&kToday);
        f.load(queryUsers());
    }
    void TearDown() override { setFixedToday(nullptr); }
};

TEST_P(QueryFunctions, Answer) {
    EXPECT_EQ(f.value(QByteArray("return ") + GetParam().expression), GetParam().expected)
        << GetParam().expression;
    EXPECT_EQ(f.state.modified, 0);
}

const QueryCase kQueries[] = {
    // index conversion
    {"ZRN_QueryName(0)", "John Smith"},
    {"ZRN_QueryName('abc')", "John Smith"},
    {"ZRN_QueryName('')", "John Smith"},
    {"ZRN_QueryName('2abc')", "Bob"},
    {"ZRN_QueryName('  1')", "Mary Jones"},
    {"ZRN_QueryName('+1')", "Mary Jones"},
    {"ZRN_QueryName(-1)", "ERROR"},
    {"ZRN_QueryName(5)", "ERROR"},
    {"ZRN_QueryName('99999999999999999999999')", "ERROR"},
    {"ZRN_QueryName(,)", "<code -40>"},
    // texts
    {"ZRN_QueryAlias(0)", "Johnny"},
    {"ZRN_QueryLocation(0)", "Springfield"},
    {"ZRN_QueryPhone(0)", "555-0100"},
    {"ZRN_QueryPassword(0)", "secret"},
    {"ZRN_QueryLastMsgArea(0)", "MUF"},
    {"ZRN_QueryLastFileArea(0)", "UPLOADS"},
    {"ZRN_QueryAlias(2)", ""},
    // numbers
    {"ZRN_QueryLastRead(0)", "65535"},
    {"ZRN_QuerySysCalls(0)", "1234"},
    {"ZRN_QueryTimeToday(0)", "45"},
    {"ZRN_QueryCredit(0)", "100"},
    {"ZRN_QueryDebit(0)", "7"},
    {"ZRN_QueryNulls(0)", "255"},
    {"ZRN_QueryProtocol(0)", "-1"},
    {"ZRN_QueryLanguage(0)", "3"},
    {"ZRN_QueryCompressor(0)", "250"},
    {"ZRN_QueryUploads(0)", "4294967295"},
    {"ZRN_QueryDownloads(0)", "12"},
    {"ZRN_QueryDownloadsToday(0)", "3"},
    {"ZRN_QueryExtra(0)", "-1"},
    {"ZRN_QueryScreen(0)", "80, 24"},
    // words
    {"ZRN_QueryHelpLevel(0)", "ERROR"},
    {"ZRN_QueryHelpLevel(1)", "EXPERT"},
    {"ZRN_QueryHelpLevel(2)", "HOTFLASH"},
    {"ZRN_QueryVideo(0)", "TTY"},
    {"ZRN_QueryVideo(1)", "AVATAR"},
    {"ZRN_QueryVideo(2)", "ERROR"},
    {"ZRN_QueryPriviledge(0)", ""},
    {"ZRN_QueryPriviledge(1)", "SYSOP"},
    {"ZRN_QueryPriviledge(2)", "DISGRACE"},
    // flag lists and keys
    {"ZRN_QueryBits(0)", ""},
    {"ZRN_QueryBits(1)", "HOTKEYS,FSR,TABS"},
    {"ZRN_QueryBits2(1)", "BADLOGON,IBMCHARS,BORED,MORE,USEDMAX,CLS"},
    {"ZRN_QueryBits2(0)", ""},
    {"ZRN_QueryFlags(0)", "DEL,PERM"},
    {"ZRN_QueryFlags(1)", ""},
    {"ZRN_QueryKeys(0)", "13A"},
    {"ZRN_QueryKeys(1)", ""},
    // expiry and last call
    {"ZRN_QueryExpiryInfo(0)", "NONE,NONE"},
    {"ZRN_QueryExpiryInfo(1)", "MINUTES,90,DEMOTE,DISGRACE"},
    {"ZRN_QueryExpiryInfo(2)", "DAYS,-3,AXE"},
    {"ZRN_QueryExpiryInfo(3)", "DAYS,30,DEMOTE,NORMAL"},
    {"ZRN_QueryExpiryInfo(4)", "DAYS,0,NONE"},
    {"ZRN_QueryLastCallDate(0)", "00-00-1980 00:00:00"},
    {"ZRN_QueryLastCallDate(1)", "03-15-1995 14:05:31"},
    // selection model
    {"ZRN_QueryUserCount()", "5"},
    {"ZRN_QueryIndex('john')", "0"},
    {"ZRN_QueryIndex('')", "0"},
    {"ZRN_QueryIndex('BOB')", "1"},
    {"ZRN_QueryIndex('dora')", "3"},
    {"ZRN_QueryIndex('Johnny X')", "ERROR"},
    {"ZRN_QueryIndex('zz')", "ERROR"},
    {"ZRN_QuerySelectedUser()", "ERROR"},
    {"ZRN_ClearWindow()", "ERROR"},
    // names are found whatever their case in the macro
    {"zrn_queryname(2)", "Bob"},
};

INSTANTIATE_TEST_SUITE_P(Table, QueryFunctions, ::testing::ValuesIn(kQueries));

// A wrong argument count is a REXX error (40, incorrect call), not "ERROR".
struct CountCase {
    const char* call;
};

class WrongArgumentCount : public ::testing::TestWithParam<CountCase> {
protected:
    MacroFixture f;
    void SetUp() override { f.load(queryUsers()); }
};

TEST_P(WrongArgumentCount, IsARexxError) {
    const MacroOutcome outcome = f.run(QByteArray("x = ") + GetParam().call + "\nreturn x");
    EXPECT_EQ(outcome.code, -40) << GetParam().call;
    EXPECT_EQ(f.state.modified, 0);
}

const CountCase kWrongCounts[] = {
    {"ZRN_QueryName(1, 2)"},
    {"ZRN_QueryName()"},
    {"ZRN_QueryIndex()"},
    {"ZRN_QueryUserCount(1)"},
    {"ZRN_QuerySelectedUser(0)"},
    {"ZRN_ClearWindow('x')"},
    {"ZRN_SetName(0)"},
    {"ZRN_SetName(0, 'a', 'b')"},
    {"ZRN_SetScreen(0, 80)"},
    {"ZRN_SetExpiryInfo(0, 'NONE', 0, '')"},
    {"ZRN_SetLastCallDate(0, 1995, 3, 15, 14, 5)"},
    {"ZRN_ApplyTemplate(0)"},
    {"ZRN_SortUsers('ASCENDING')"},
    {"ZRN_PackUsers(1)"},
};

INSTANTIATE_TEST_SUITE_P(Table, WrongArgumentCount, ::testing::ValuesIn(kWrongCounts));

TEST(MacroFunctionsFrame, SelectedUserComesFromTheListView) {
    MacroFixture f;
    f.load(queryUsers());
    f.ui.selected = 3;
    EXPECT_EQ(f.value("return ZRN_QuerySelectedUser()"), "3");
}

TEST(MacroFunctionsFrame, EmptyListAnswersErrorForEveryIndexAndCountZero) {
    MacroFixture f;
    f.load(UserFileBuilder());
    EXPECT_EQ(f.value("return ZRN_QueryUserCount() ZRN_QueryName(0) ZRN_SetName(0, 'x') "
                      "ZRN_QueryIndex('') ZRN_ApplyTemplate(0, '[x]')"),
              "0 ERROR ERROR ERROR ERROR");
    EXPECT_EQ(f.state.modified, 0);
}

class NothingReachable : public MacroContext {
public:
    EditorState* editorState() override { return nullptr; }
};

TEST(MacroFunctionsFrame, WithoutAReachableStateEveryFunctionAnswersError) {
    MacroFixture f;
    f.load(queryUsers());
    NothingReachable none;
    const MacroOutcome outcome =
        f.run("return ZRN_QueryUserCount() ZRN_QueryName(0) ZRN_SetName(0, 'x') "
              "ZRN_QueryIndex('') ZRN_SaveUsers() ZRN_SortUsers('ASCENDING', 'NAME') "
              "ZRN_PackUsers()",
              none);
    ASSERT_TRUE(outcome.normal());
    EXPECT_EQ(outcome.result.value_or(""), "ERROR ERROR ERROR ERROR ERROR ERROR ERROR");
    EXPECT_EQ(f.state.record(0).text(field::name), "John Smith");
    EXPECT_EQ(f.state.modified, 0);
}

TEST(MacroFunctionsFrame, WithAnOutputWindowTheStateIsReachableWhileItIsOpen) {
    MacroFixture f;
    f.load(queryUsers());
    int clears = 0;
    OutputWindowContext window(f.state, [&] {
        ++clears;
        return true;
    });
    const QByteArray probe = "return ZRN_QueryUserCount() ZRN_ClearWindow()";
    EXPECT_EQ(f.run(probe, window).result.value_or(""), "ERROR ERROR");
    window.setWindowOpen(true);
    EXPECT_EQ(f.run(probe, window).result.value_or(""), "5 OK");
    EXPECT_EQ(clears, 1);
    window.setWindowOpen(false);
    EXPECT_EQ(f.run(probe, window).result.value_or(""), "ERROR ERROR");
}

TEST(MacroFunctionsFrame, StateIsReachableOnlyDuringARun) {
    MacroFixture f;
    f.load(queryUsers());
    EXPECT_EQ(findEditorState(), nullptr);
    EXPECT_EQ(f.value("return ZRN_QueryUserCount()"), "5");
    EXPECT_EQ(findEditorState(), nullptr);
}

TEST(MacroFunctionsFrame, FunctionsAreRegisteredForTheRunOnly) {
    MacroFixture f;
    f.load(queryUsers());
    EXPECT_EQ(f.value("return rxfuncquery('ZRN_QueryName') rxfuncquery('ZRN_PackUsers')"), "0 0");
    const rexx::StartResult after = rexx::startMacroSource(
        "after", "return rxfuncquery('ZRN_QueryName') rxfuncquery('ZRN_PackUsers')");
    ASSERT_EQ(after.code, 0);
    EXPECT_EQ(after.result.value_or(""), "1 1");
}

} // namespace

namespace {

struct ImpossibleStampCase {
    int day, month, year;
    const char* expiryInfo;
    const char* lastCall;
};

// Dates a record may hold but no calendar has, counted from 22 December 2026.
const ImpossibleStampCase kImpossibleStamps[] = {
    {1, 0, 2002, "DAYS,-9151,NONE", "00-01-2002 00:00:00"},
    {0, 0, 2002, "DAYS,-9152,NONE", "00-00-2002 00:00:00"},
    {0, 0, 1980, "DAYS,-17188,NONE", "00-00-1980 00:00:00"},
    {0, 13, 2026, "DAYS,9,NONE", "13-00-2026 00:00:00"},
    {0, 14, 2026, "DAYS,39,NONE", "14-00-2026 00:00:00"},
    {31, 15, 2026, "DAYS,101,NONE", "15-31-2026 00:00:00"},
    {31, 15, 2107, "DAYS,29685,NONE", "15-31-2107 00:00:00"},
};

TEST(QueryFunctionsStamps, ImpossibleDatesGiveSignedDayCountsAndTheirOwnFields) {
    const CalendarDate today{2026, 12, 22};
    setFixedToday(&today);
    for (const ImpossibleStampCase& c : kImpossibleStamps) {
        UserFileBuilder b;
        UserRecord rec = b.add("Never Set");
        PackedStamp stamp;
        setStampDate(stamp.date, c.day, c.month, c.year);
        rec.set(field::expiryFlags, bit::expireDays);
        rec.setStamp(field::expiryDate, stamp);
        rec.setStamp(field::lastCall, stamp);
        MacroFixture f;
        f.load(b);
        EXPECT_EQ(f.value("return ZRN_QueryExpiryInfo(0)"), c.expiryInfo) << c.month << c.day;
        EXPECT_EQ(f.value("return ZRN_QueryLastCallDate(0)"), c.lastCall) << c.month << c.day;
    }
    setFixedToday(nullptr);
}

} // namespace
