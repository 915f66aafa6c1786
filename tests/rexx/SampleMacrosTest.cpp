// The sample macros as the sample board ships them, run through zarnpm-run on users made for
// each behaviour.
#include "ProgramRun.h"
#include "SampleBoard.h"
#include "UserFileBuilder.h"
#include "userfile/Dates.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zarn;
using zarn::test::RunResult;
using zarn::test::UserFileBuilder;

namespace {

// Gives the date the given number of days before today, always at 12:30:00. A negative count gives
// a future date, which the expiry test uses: daysAgo(-10) is ten days ahead. The export test
// relies on the fixed time when it spells out "12:30:00".
PackedStamp daysAgo(int days) {
    const QDate d = QDate::currentDate().addDays(-days);
    PackedStamp s;
    setStampDate(s.date, d.day(), d.month(), d.year());
    setStampTime(s.time, 12, 30, 0);
    return s;
}

// A sample board in a temporary directory whose user file the test replaces.
class SampleMacros : public ::testing::Test {
protected:
    QTemporaryDir dir;
    UserFileBuilder users;

    // Adds a user with defaults that the age rules leave alone: privilege 2, which the macros call
    // NORMAL, and a last call yesterday. The returned record writes through to the builder, so a
    // test can chain a set() on the temporary and still find the value in the file.
    UserRecord add(QByteArrayView name) {
        UserRecord r = users.add(name);
        // The count already includes the new user, so count - 1 is that user's own index.
        r.set(field::lastReadPtr, std::uint16_t(users.count() - 1));
        r.set(field::priv, std::int16_t(2));
        r.setStamp(field::lastCall, daysAgo(1));
        return r;
    }
    // Writes the board with the users added so far.
    void writeBoard() {
        // The board has to be written first, because it brings its own user file, which the next
        // line replaces. A failing ASSERT returns from this helper only, not from the calling
        // test.
        ASSERT_TRUE(writeSampleBoard(dir.path(), {users.count(), 3, 5}, nullptr));
        ASSERT_TRUE(users.writeTo(userFile()));
    }
    QString userFile() const { return dir.filePath("USER.BBS"); }
    // Reads the file anew on every call, so a result taken before a run doesn't show what that run
    // saved. The bytes replace those of a default builder, whose record length must therefore
    // match the file's.
    UserFileBuilder onDisk() const {
        UserFileBuilder b;
        b.bytes() = test::readFile(userFile());
        return b;
    }

    // The board directory is passed along so that relative names work: "macros/flagold.cmd" is
    // found there, and an export to "out.csv" lands there.
    RunResult run(const QStringList& args) {
        return test::runProgram(QStringLiteral(ZARNPM_RUN_PATH), args, dir.path());
    }
};

} // namespace

// One user stands on each side of every rule. With a limit of 30 days, 31 days is flagged and 30
// is not, so the comparison is strictly greater. The permanent user is skipped at 400 days, and an
// all-zero stamp counts as no date rather than as a very old one.
TEST_F(SampleMacros, FlagOldFlagsUsersGoneLongerThanTheDaysButNeverPermUsers) {
    add("Perm Old").set(field::flags, bit::perm);
    users.at(0).setStamp(field::lastCall, daysAgo(400));
    add("Gone 31").setStamp(field::lastCall, daysAgo(31));
    add("Gone 30").setStamp(field::lastCall, daysAgo(30));
    add("Never Called").setStamp(field::lastCall, PackedStamp{});
    add("Already Flagged").set(field::flags, bit::del);
    users.at(4).setStamp(field::lastCall, daysAgo(900));
    writeBoard();

    const RunResult r = run({"--save", "macros/flagold.cmd", "30"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("Flagged 1 Gone 31, last call ")) << r.out.constData();
    // The 1 here is a count, while the 1 in the line above is the index of Gone 31. The user
    // already flagged isn't counted again. Only the start and end are compared, because the dates
    // in between change with the day of the run.
    EXPECT_TRUE(r.out.endsWith("Flagged 1 users whose last call is more than 30 days ago; 1 "
                               "without a last call date left alone.\n"))
        << r.out.constData();
    UserFileBuilder after = onDisk();
    const std::uint16_t expected[] = {bit::perm, bit::del, 0, 0, bit::del};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(after.at(i).get(field::flags), expected[i]) << i;
}

// The user is 5000 days old and --save is given, so a limit taken from the bad word as 0 would
// flag the user and change the file. Equal bytes show that the macro stopped before that. The
// message goes to standard output, not to the error stream.
TEST_F(SampleMacros, FlagOldRefusesAWrongNumberOfDays) {
    add("Gone").setStamp(field::lastCall, daysAgo(5000));
    writeBoard();
    const QByteArray before = test::readFile(userFile());
    const RunResult r = run({"--save", "macros/flagold.cmd", "many"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "DAYS must be a whole number of 0 or more, not many\n");
    EXPECT_EQ(test::readFile(userFile()), before);
}

TEST_F(SampleMacros, ExpiredListsTheAccountsWhoseDateHasPassed) {
    // inDays counts forward from today, so its sign is turned for daysAgo: -5 becomes daysAgo(5),
    // and 10 becomes daysAgo(-10).
    auto expiring = [&](QByteArrayView name, int inDays, std::uint8_t action, std::int16_t priv) {
        UserRecord r = add(name);
        r.setStamp(field::expiryDate, daysAgo(-inDays));
        // The | promotes both operands to int, so the result is cast back to the width of the
        // field.
        r.set(field::expiryFlags, std::uint8_t(bit::expireDays | action));
        r.set(field::expiryPriv, priv);
    };
    expiring("Five Ago", -5, bit::expireDemote, 1);
    expiring("In Ten", 10, bit::expireDemote, 1);
    expiring("Today", 0, bit::expireAxe, 0);
    expiring("Yesterday", -1, bit::expireAxe, 0);
    add("By Minutes").set(field::expiryFlags, bit::expireMinutes);
    add("Never");
    writeBoard();

    const RunResult r = run({"macros/expired.cmd"});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    // An account is listed only once its date lies before today, so "Today" is left out. The
    // account limited by minutes and the one without expiry are passed over too. The leading 0 and
    // 3 are user indexes, and privilege 1 prints as LIMITED.
    EXPECT_EQ(r.out, "0 Five Ago: expired 5 days ago, demote to LIMITED\n"
                     "3 Yesterday: expired 1 days ago, remove\n"
                     "2 expired accounts.\n");
}

TEST_F(SampleMacros, CreditRaisesOnePrivilegeWithinTheFieldsRange) {
    add("Normal").set(field::credit, 100);
    add("Favored").set(field::priv, std::int16_t(5));
    add("Rich").set(field::credit, 65500);
    writeBoard();

    // The lower-case word matches privilege 2, which Normal and Rich have from add().
    RunResult r = run({"--save", "macros/credit.cmd", "normal", "250"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "Raised the credit of 2 NORMAL users by 250.\n");
    EXPECT_EQ(onDisk().at(0).get(field::credit), 350);
    EXPECT_EQ(onDisk().at(1).get(field::credit), 0);
    // 65500 + 250 is 65750, more than the 16-bit field holds. The macro stops at 65535 instead of
    // wrapping to 214.
    EXPECT_EQ(onDisk().at(2).get(field::credit), 65535);

    // Without an amount the macro adds 100. This run starts from the file the first one saved,
    // where Favored still has 0.
    r = run({"--save", "macros/credit.cmd", "favored"});
    EXPECT_EQ(r.out, "Raised the credit of 1 FAVORED users by 100.\n");
    EXPECT_EQ(onDisk().at(1).get(field::credit), 100);
}

TEST_F(SampleMacros, ExportWritesOneQuotedCsvLinePerUser) {
    UserRecord a = add("Ann \"Annie\" Lee");
    a.setText(field::location, "Oslo, NO");
    a.setText(field::phone, "555-0100");
    // Bits 0 and 8 are the keys 1 and A, which gives "1A" in the output.
    a.set(field::keys, std::uint32_t(0x101));
    a.set(field::timesCalled, 12);
    a.set(field::flags, bit::perm);
    a.set(field::uploads, 3);
    a.set(field::downloads, 4);
    // A spreadsheet would read a cell starting with = as a formula. The export puts an apostrophe
    // before it to keep it text.
    UserRecord b = add("=HYPERLINK(1)");
    b.setText(field::alias, "B");
    b.set(field::priv, std::int16_t(10));
    b.set(field::credit, 7);
    writeBoard();
    // Must name the same day as the daysAgo(1) that add() stores.
    const QByteArray lastCall =
        QDate::currentDate().addDays(-1).toString("MM-dd-yyyy").toLatin1();
    // Text columns are quoted even when empty, and a quote inside is doubled. The privilege word,
    // the numbers and the last call stand without quotes.
    const QByteArray expected =
        "Index,Name,Alias,Location,Phone,Privilege,Keys,Calls,LastCall,Credit,Debit,Flags,Expiry,"
        "Uploads,Downloads\n"
        "0,\"Ann \"\"Annie\"\" Lee\",\"\",\"Oslo, NO\",\"555-0100\",NORMAL,\"1A\",12," +
        lastCall + " 12:30:00,0,0,\"PERM\",\"NONE,NONE\",3,4\n" +
        "1,\"'=HYPERLINK(1)\",\"B\",\"\",\"\",SYSOP,\"\",0," + lastCall + " 12:30:00,7,0,\"\",\"NONE,NONE\",0,0\n";

    RunResult r = run({"macros/export.cmd", "out.csv"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "Wrote 2 users to out.csv\n");
    EXPECT_EQ(test::readFile(dir.filePath("out.csv")), expected);
    // A second export replaces the file instead of adding to it.
    run({"macros/export.cmd", "out.csv"});
    EXPECT_EQ(test::readFile(dir.filePath("out.csv")), expected);

    // With "-" the CSV itself goes to standard output and the "Wrote" line is dropped, so the
    // output can be piped. Without an argument the file is users.csv.
    r = run({"macros/export.cmd", "-"});
    EXPECT_EQ(r.out, expected);
    r = run({"macros/export.cmd"});
    EXPECT_EQ(test::readFile(dir.filePath("users.csv")), expected);
}

// Only Busy is counted, as Idle has nothing to reset. The total of 70 downloads has to survive,
// which tells the two counters apart.
TEST_F(SampleMacros, ResetDownloadsClearsOnlyTodaysCounter) {
    add("Busy").set(field::downloadsToday, 7);
    users.at(0).set(field::downloads, 70);
    add("Idle");
    writeBoard();
    const RunResult r = run({"--save", "macros/resetdl.cmd"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "Reset the downloads of today of 1 users.\n");
    EXPECT_EQ(onDisk().at(0).get(field::downloadsToday), 0u);
    EXPECT_EQ(onDisk().at(0).get(field::downloads), 70u);
}

// Gone must be flagged before the pack to be removed in the same run, together with the user
// flagged earlier. Sysop stays through the perm flag despite 4000 days. Four users become two, and
// Caller moves from index 3 to 1. No --save is passed, so the macro does its own writing.
TEST_F(SampleMacros, NightlyFlagsResetsAndPacks) {
    add("Sysop").set(field::flags, bit::perm);
    users.at(0).setStamp(field::lastCall, daysAgo(4000));
    add("Gone").setStamp(field::lastCall, daysAgo(400));
    add("Flagged").set(field::flags, bit::del);
    add("Caller").set(field::downloadsToday, 9);
    writeBoard();

    const RunResult r = run({"macros/nightly.cmd"});
    ASSERT_EQ(r.status, 0) << r.out.constData() << r.err.constData();
    EXPECT_TRUE(r.out.contains("Flagged 1 Gone")) << r.out.constData();
    EXPECT_TRUE(r.out.endsWith("Packed: the user file now holds 2 users.\n")) << r.out.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    UserFileBuilder after = onDisk();
    ASSERT_EQ(after.count(), 2);
    EXPECT_EQ(after.at(0).text(field::name), "Sysop");
    EXPECT_EQ(after.at(1).text(field::name), "Caller");
    EXPECT_EQ(after.at(1).get(field::downloadsToday), 0u);
    EXPECT_TRUE(QFile::exists(dir.filePath("USER.BAK")));
}

TEST_F(SampleMacros, NightlyOnAnActiveBoardWritesNothingAndEndsWith1) {
    add("Gone").setStamp(field::lastCall, daysAgo(400));
    add("Caller").set(field::downloadsToday, 9);
    writeBoard();
    // An empty file of this name is enough to make the board count as active.
    test::writeFile(dir.filePath("ACTIVE01.BBS"), "");
    const QByteArray before = test::readFile(userFile());
    const RunResult r = run({"macros/nightly.cmd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.endsWith("Could not pack the user file (is the board active?); nothing "
                               "was written.\n"))
        << r.out.constData();
    // Gone is due for flagging and Caller for a reset, so a partial save would show up as a
    // difference in the bytes.
    EXPECT_EQ(test::readFile(userFile()), before);
}

// The sample board's ZARNPM.RXD lists every sample macro, and each runs on the board.
TEST(SampleBoardMacros, EveryListedMacroRunsOnTheSampleBoard) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeSampleBoard(dir.path(), {60, 6, 2}, nullptr));
    const QList<QByteArray> lines = test::readFile(dir.filePath("ZARNPM.RXD")).split('\n');
    QStringList listed;
    for (const QByteArray& line : lines) {
        // Splitting at the newlines also leaves an empty piece after a final newline, which is
        // skipped here along with the ; lines.
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        const QString macro = QString::fromLatin1(line.left(line.indexOf(' ')));
        ASSERT_TRUE(QFile::exists(dir.filePath(macro))) << line.constData();
        // The input line answers macros that ask for something. All macros run on the same board,
        // one after another.
        const RunResult r =
            test::runProgram(QStringLiteral(ZARNPM_RUN_PATH), {macro}, dir.path(), "sysop\n");
        EXPECT_EQ(r.status, 0) << line.constData() << r.err.constData();
        listed << macro;
    }
    // entryList returns bare names sorted by name, so they get the directory prefix and the listed
    // names are sorted before comparing. Comparing lists, not sets, also catches a macro that is
    // listed twice.
    QStringList shipped = QDir(dir.filePath("macros")).entryList({"*.cmd"}, QDir::Files);
    for (QString& m : shipped)
        m.prepend("macros/");
    listed.sort();
    EXPECT_EQ(listed, shipped);
}
