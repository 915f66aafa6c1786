// The unsaved changes an editor session keeps in its recovery file, and their restore at the
// next start, merged with what the board wrote meanwhile.
#include "StoreFixture.h"
#include "edit/Sort.h"
#include "userfile/DiskMerge.h"
#include "userfile/KeptChanges.h"
#include "userfile/SaveUsers.h"
#include "userfile/UnsavedChanges.h"

#include <QFileInfo>

#include <sys/file.h>
#include <sys/stat.h>

using namespace zarn;
using namespace zarn::test;

namespace {

class UnsavedChangesTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("profile"));
        for (int i = 0; i < 4; ++i) {
            UserRecord rec = users.add("User " + QByteArray::number(i));
            rec.set(field::lastReadPtr, 10 + i);
            rec.set(field::timesCalled, 100 * i);
        }
        ASSERT_NO_FATAL_FAILURE(load(users));
    }

    QString profileDir() const { return path("profile"); }
    QString keptPath() const { return unsavedChangesPath(profileDir(), state.settings.userBbs); }
    void keep() { session->keep(state, state.settings.userBbs); }
    // A change as a command makes it.
    void change(int user, const std::function<void(UserRecord)>& edit) {
        edit(state.record(std::size_t(user)));
        refreshEntry(state, std::size_t(user));
        keep();
    }
    // The editor ends without a clean exit, and starts again on the user file as it is now.
    void crashAndRestart(std::optional<Answer> answer) {
        session = std::make_unique<UnsavedChanges>(profileDir());
        ui.answers.clear();
        if (answer)
            ui.answers.push_back(*answer);
        reloadUserFile(state);
        ui.clear();
        session->offer(state, state.settings.userBbs);
    }
    std::vector<const RecordingOperator::Shown*> questions() const {
        std::vector<const RecordingOperator::Shown*> q;
        for (const auto& s : ui.shown)
            if (s.question)
                q.push_back(&s);
        return q;
    }
    // The board writes its user file in place.
    void boardWrites(const std::function<void(UserFileBuilder&)>& edit) {
        UserFileBuilder now;
        now.bytes() = userFile();
        edit(now);
        ASSERT_TRUE(now.writeTo(state.settings.userBbs));
    }

    UserFileBuilder users;
    std::unique_ptr<UnsavedChanges> session = std::make_unique<UnsavedChanges>(profileDir());
};

TEST_F(UnsavedChangesTest, ChangesKeptAfterEachCommandAreRestoredMergedWithTheBoardsWrites) {
    change(1, [](UserRecord r) { r.set(field::credit, 500); });
    ASSERT_TRUE(QFile::exists(keptPath()));
    change(2, [](UserRecord r) { r.setText(field::location, "Bremen"); });
    ui.selected = 3;
    toggleDelFlag(state);
    keep();
    ui.selected = 0;
    toggleDelFlag(state);
    keep();
    undoChange(state); // user 0 is as it was again, and nothing of it is kept
    keep();
    change(1, [](UserRecord r) { r.set(field::debit, 25); });

    // Meanwhile the board updates user 1 (another field) and user 0, and adds a user.
    boardWrites([](UserFileBuilder& b) {
        b.at(1).set(field::timesCalled, 101);
        b.at(0).set(field::timesCalled, 7);
        b.add("Newcomer").set(field::lastReadPtr, 14);
    });
    UserFileBuilder expected;
    expected.bytes() = userFile();
    expected.at(1).set(field::credit, 500);
    expected.at(1).set(field::debit, 25);
    expected.at(2).setText(field::location, "Bremen");
    expected.at(3).set(field::flags, bit::del);

    crashAndRestart(Answer::Yes);
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0]->title, "Zarn/PM - Unsaved Changes");
    EXPECT_EQ(questions()[0]->text,
              "Zarn/PM was closed with 3 unsaved changes to USER.BBS. Restore them?");
    EXPECT_FALSE(questions()[0]->withCancel);
    EXPECT_EQ(ui.shown.size(), 1u) << ui.messages().join("\n").toStdString();
    EXPECT_EQ(state.modified, 1);
    EXPECT_EQ(state.userCount, 5);
    EXPECT_EQ(state.deletedCount, 1u);
    ASSERT_EQ(ui.rows.size(), 5u);
    EXPECT_TRUE(ui.rows.row(3).deleted);
    EXPECT_EQ(state.readRecord(1).get(field::timesCalled), 101);
    EXPECT_EQ(ui.statusMessages.back(), "3 unsaved changes restored");
    // The restored changes are kept again at once: a second crash keeps them too.
    EXPECT_TRUE(QFile::exists(keptPath()));

    ASSERT_TRUE(saveUserFile(state));
    EXPECT_EQ(userFile(), expected.bytes());
    keep();
    EXPECT_FALSE(QFile::exists(keptPath()));
}

TEST_F(UnsavedChangesTest, ChangesTheBoardMadeWhileEditingAreNotTakenForTheSysops) {
    change(1, [](UserRecord r) { r.set(field::credit, 500); });
    // The list takes the board's change to the same user before the crash.
    boardWrites([](UserFileBuilder& b) { b.at(1).set(field::timesCalled, 150); });
    ASSERT_TRUE(mergeDiskIntoList(state, userFile()).merged());
    keep();
    // Then the board changes that field again: its newer value wins, there is no conflict.
    boardWrites([](UserFileBuilder& b) { b.at(1).set(field::timesCalled, 151); });

    crashAndRestart(Answer::Yes);
    EXPECT_EQ(ui.shown.size(), 1u) << ui.messages().join("\n").toStdString();
    EXPECT_EQ(state.readRecord(1).get(field::timesCalled), 151);
    EXPECT_EQ(state.readRecord(1).get(field::credit), 500);
}

TEST_F(UnsavedChangesTest, AnUnsavedSortIsRestoredInItsOrder) {
    change(2, [](UserRecord r) { r.setText(field::name, "Aaron"); });
    SortSpec byName;
    ASSERT_TRUE(sortUsersBy(state, byName));
    keep();
    const QByteArray sorted = state.image;
    change(0, [](UserRecord r) { r.set(field::credit, 9); }); // Aaron, first now
    // Aaron calls, in the file still in the third record.
    boardWrites([](UserFileBuilder& b) { b.at(2).set(field::timesCalled, 222); });

    crashAndRestart(Answer::Yes);
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_TRUE(questions()[0]->text.contains("with 4 unsaved changes"));
    EXPECT_EQ(ui.shown.size(), 1u) << ui.messages().join("\n").toStdString();
    ASSERT_TRUE(saveUserFile(state));
    UserFileBuilder expected;
    expected.bytes() = sorted;
    expected.at(0).set(field::credit, 9);
    expected.at(0).set(field::timesCalled, 222);
    EXPECT_EQ(userFile(), expected.bytes());
}

TEST_F(UnsavedChangesTest, TheFileIsForTheOwnerOnlyAndGoesWithSaveAndRevert) {
    const mode_t mask = ::umask(0);
    change(1, [](UserRecord r) { r.set(field::credit, 500); });
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keptPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    revertUserFile(state);
    keep();
    EXPECT_FALSE(QFile::exists(keptPath()));
    change(1, [](UserRecord r) { r.set(field::credit, 500); });
    session->discard(); // a clean exit
    EXPECT_FALSE(QFile::exists(keptPath()));
}

TEST_F(UnsavedChangesTest, ChangesKeptForAnotherUserFileAreNotOffered) {
    change(1, [](UserRecord r) { r.set(field::credit, 500); });
    const QString kept = keptPath();
    session.reset();
    // Another board's user file under the same profile: its changes would have another name.
    const QString other = path("OTHER.BBS");
    ASSERT_TRUE(QFile::copy(state.settings.userBbs, other));
    EXPECT_NE(unsavedChangesPath(profileDir(), other), kept);
    // And a recovery file of USER.BBS put in place of OTHER.BBS's is not offered for it.
    ASSERT_TRUE(QFile::copy(kept, unsavedChangesPath(profileDir(), other)));
    state.settings.userBbs = other;
    crashAndRestart(Answer::Yes);
    EXPECT_TRUE(ui.shown.empty()) << ui.messages().join("\n").toStdString();
    EXPECT_EQ(state.modified, 0);
}

TEST_F(UnsavedChangesTest, ChangesToAUserFileReplacedSinceAreNotRestored) {
    change(1, [](UserRecord r) { r.set(field::credit, 500); });
    // A backup put back in its place: the same path, another file.
    ASSERT_TRUE(writeFile(path("USER.NEW"), userFile()));
    ASSERT_EQ(::rename(QFile::encodeName(path("USER.NEW")).constData(),
                       QFile::encodeName(state.settings.userBbs).constData()),
              0);

    crashAndRestart(Answer::Yes);
    EXPECT_TRUE(questions().empty());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("another file has taken the place of USER.BBS"));
    EXPECT_EQ(state.modified, 0);
}

TEST_F(UnsavedChangesTest, NoDropsTheKeptChanges) {
    change(1, [](UserRecord r) { r.set(field::credit, 500); });
    crashAndRestart(Answer::No);
    EXPECT_EQ(questions().size(), 1u);
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(state.readRecord(1).get(field::credit), 0);
    EXPECT_FALSE(QFile::exists(keptPath()));
}

TEST_F(UnsavedChangesTest, ARestoreOntoAFileThePackShortenedIsRefused) {
    change(3, [](UserRecord r) { r.set(field::credit, 500); });
    const QByteArray packed = userFile().left(3 * kFullRecordLength);
    ASSERT_TRUE(writeFile(state.settings.userBbs, packed));

    crashAndRestart(Answer::Yes);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_TRUE(ui.shown[1].text.contains("holds fewer users"));
    EXPECT_TRUE(ui.shown[1].text.endsWith("so the unsaved changes were not restored."));
    EXPECT_EQ(state.modified, 0);
    EXPECT_EQ(state.userCount, 3);
    EXPECT_EQ(state.image, packed);
}

TEST_F(UnsavedChangesTest, ASessionStillRunningKeepsItsFileToItself) {
    change(1, [](UserRecord r) { r.set(field::credit, 500); });
    const QByteArray before = readFile(keptPath());
    // A second editor on the same user file and profile.
    TempUserFile second;
    second.state.settings.userBbs = state.settings.userBbs;
    loadUserFile(second.state);
    UnsavedChanges other(profileDir());
    second.ui.answers.push_back(Answer::Yes);
    other.offer(second.state, second.state.settings.userBbs);
    EXPECT_TRUE(second.ui.shown.empty());
    second.state.record(2).set(field::credit, 7);
    refreshEntry(second.state, 2);
    other.keep(second.state, second.state.settings.userBbs);
    other.keep(second.state, second.state.settings.userBbs);
    // It says once that it cannot keep its changes, and leaves the first one's alone.
    ASSERT_EQ(second.ui.shown.size(), 1u);
    EXPECT_TRUE(second.ui.shown[0].text.contains("another Zarn/PM keeps its unsaved changes"));
    EXPECT_EQ(readFile(keptPath()), before);
}

// A recovery file made by hand from a header and batches of items.
QByteArray handMade(const QString& userFile, const QByteArray& items, std::uint16_t users = 4) {
    FileIdentity id;
    struct stat st {};
    if (::stat(QFile::encodeName(userFile).constData(), &st) == 0)
        id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), 0};
    return keptformat::header(resolvedPath(QFile::encodeName(userFile)), id, kFullRecordLength,
                              users) +
           keptformat::batch(items);
}

QByteArray enterItem(std::uint32_t user) {
    QByteArray item(1, keptformat::kEnter);
    keptformat::appendU32(item, user);
    keptformat::appendU32(item, 1);
    return item + QByteArray(2 * kFullRecordLength, '\x01');
}

QByteArray spanItem(std::uint32_t user, std::uint16_t offset, std::uint16_t length) {
    QByteArray item(1, keptformat::kWork);
    keptformat::appendU32(item, user);
    keptformat::appendU32(item, 1);
    keptformat::appendU16(item, offset);
    keptformat::appendU16(item, length);
    return item + QByteArray(length, 'x');
}

TEST_F(UnsavedChangesTest, ADamagedFileIsRefusedWithAMessage) {
    // Three kept changes, the last two appended one by one.
    change(0, [](UserRecord r) { r.set(field::credit, 1); });
    change(1, [](UserRecord r) { r.set(field::credit, 2); });
    change(2, [](UserRecord r) { r.set(field::credit, 3); });
    session.reset();
    const QByteArray good = readFile(keptPath());
    const QString file = state.settings.userBbs;
    const qsizetype headerSize = good.indexOf("USER.BBS") + 8 + 4;
    const auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x10);
        return b;
    };
    const struct {
        const char* what;
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {"not ours", "GIF89a" + good.mid(6), "not a recovery file"},
        {"header byte", flipped(20), "header is damaged"},
        {"header cut", good.left(headerSize - 2), "cut short"},
        {"first batch byte", flipped(headerSize + 40), "checksum"},
        {"first batch cut", good.left(headerSize + 100), "cut short"},
        {"middle batch byte", flipped(good.size() - 40 - 2 * kFullRecordLength), "checksum"},
        {"length past the end", good.left(headerSize) + QByteArray("\xff\xff\xff\x7f", 4) +
                                    good.mid(headerSize + 4), "cut short"},
        {"user past the count", handMade(file, enterItem(4)), "names user 5 of a file of 4"},
        {"span past the record", handMade(file, enterItem(1) + spanItem(1, 200, 41)),
         "reaches past the record"},
        {"span of a user not entered", handMade(file, spanItem(2, 0, 1)), "do not follow"},
        {"unknown item", handMade(file, enterItem(1) + "Z"), "unknown kind 90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(keptPath(), c.bytes));
        crashAndRestart(Answer::Yes);
        EXPECT_TRUE(questions().empty());
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].icon, MessageIcon::Error);
        EXPECT_TRUE(ui.shown[0].text.contains("cannot be read")) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(c.why)) << ui.shown[0].text.toStdString();
        EXPECT_EQ(state.modified, 0);
    }
    // A clean exit takes the refused file away; it would only be refused again.
    session->discard();
    EXPECT_FALSE(QFile::exists(keptPath()));

    // The last change, its write cut short or torn, is left out; the others are offered.
    for (const QByteArray& torn : {good.left(good.size() - 3), flipped(good.size() - 6)}) {
        ASSERT_TRUE(writeFile(keptPath(), torn));
        crashAndRestart(Answer::Yes);
        ASSERT_EQ(questions().size(), 1u);
        EXPECT_TRUE(questions()[0]->text.contains("with 2 unsaved changes"));
        EXPECT_EQ(state.readRecord(1).get(field::credit), 2);
        EXPECT_EQ(state.readRecord(2).get(field::credit), 0);
    }
}

} // namespace
