/*
 * Simulates a loss of power in the middle of saving, sorting, packing and appending, and checks
 * that recovery leaves the board's files in a whole and matching state. runCrashCheck() writes a
 * Board, lets an Operation edit it in memory and has a Checker record the file calls of the act.
 * The Checker puts crash states built from that record on disk, runs recovery on them and judges
 * the result. A sample of the states that recovery changed is recorded in turn, so recovery is cut
 * short as well. The file calls and XDG_STATE_HOME are set for the whole process while this runs.
 */
#include "CrashCheck.h"

#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "edit/Sort.h"
#include "userfile/AppendUser.h"
#include "userfile/FileCalls.h"
#include "userfile/PackUsers.h"
#include "userfile/Recovery.h"
#include "userfile/SaveUsers.h"
#include "userfile/UserList.h"
#include "userfile/UserRecord.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <random>

namespace zarn::crash {
namespace {

constexpr int kUsers = 100;
constexpr std::uint16_t kRecordLength = 240;

// The bytes of the files checked, before and after an operation; a missing file is null.
struct Sides {
    // QByteArray compares a null array equal to an empty one, so a missing file has to be asked
    // for with isNull().
    QByteArray user, backup;
    std::vector<QByteArray> lastReads;
    friend bool operator==(const Sides&, const Sides&) = default;
};

// Owns the directory tree of the check. root is what gets scanned and rebuilt; keep lies beside
// it, so the copies stored there never appear in a scan. The process id in base keeps runs in
// separate processes apart.
class Board {
public:
    explicit Board(const QByteArray& parent) {
        base = parent + "/zarn-crash-" + QByteArray::number(qulonglong(::getpid()));
        root = base + "/board";
        keep = base + "/keep";
        userFile = root + "/USER.BBS";
        backup = root + "/USER.BAK";
        // The number beside each path is the width of a slot in bytes, which write() uses to size
        // the file.
        lastReads = {{root + "/msg/LASTREAD.BBS", 2}, {root + "/areas.sql", 4}};
    }
    ~Board() { QDir(QFile::decodeName(base)).removeRecursively(); }

    // A new board: 100 users, three of them DEL-flagged (which three depends on `round`), an
    // older backup and two lastread files whose slots all hold something.
    void write(int round) {
        // Everything goes, the kept copies included, so a round starts without anything from the
        // round before.
        QDir(QFile::decodeName(base)).removeRecursively();
        QDir().mkpath(QFile::decodeName(root + "/msg"));
        QDir().mkpath(QFile::decodeName(root + "/max"));
        QDir().mkpath(QFile::decodeName(root + "/state"));
        QDir().mkpath(QFile::decodeName(keep));
        writeBytes(userFile, users(kUsers, 0, round));
        // Ten users fewer and another salt, so the old backup cannot be mistaken for the user file
        // or for a fresh backup of it.
        writeBytes(backup, users(kUsers - 10, 5, round));
        for (const LastReadFile& f : lastReads) {
            // Three slots per user, matching the lastread pointers 3 * i from users(): the
            // highest, 297, lies inside the 300 slots.
            QByteArray bytes(qsizetype(3 * kUsers * f.width), '\0');
            // The values run from 0x41 to 0x57, so no byte is zero. As 23 shares no factor with
            // the widths 2 and 4, neighbouring slots differ and a slot moved to the wrong place
            // shows.
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bytes[i] = char(0x41 + i % 23);
            writeBytes(f.path, bytes);
        }
    }

    // Picks the checked files out of a scanned image. The lastread files come in the order of
    // lastReads, which judge() relies on when it compares them by index.
    Sides sidesOf(const DiskImage& image) const {
        const auto bytes = [&](const QByteArray& path) {
            const QByteArray* b = image.fileAt(path);
            return b ? *b : QByteArray();
        };
        Sides s{bytes(userFile), bytes(backup), {}};
        for (const LastReadFile& f : lastReads)
            s.lastReads.push_back(bytes(f.path));
        return s;
    }

    QByteArray base, root, keep, userFile, backup;
    std::vector<LastReadFile> lastReads;

private:
    // Builds a user file in memory, with the length stored in the first record in units of 20
    // bytes: 240 is written as 12. The names are distinct and out of order, because 101 is prime
    // and there are at most 100 users: with salt 0 they begin 0, 37, 74, 10. In round 0 users 5,
    // 60 and 95 carry the DEL flag, in round 8 users 6, 68 and 87.
    static QByteArray users(int count, int salt, int round) {
        QByteArray image(count * kRecordLength, '\0');
        for (int i = 0; i < count; ++i) {
            UserRecord r(reinterpret_cast<std::uint8_t*>(image.data()) + i * kRecordLength,
                         kRecordLength);
            if (i == 0)
                r.set(field::structLen, kRecordLength / 20);
            r.setText(field::name, "User " + QByteArray::number((i * 37 + salt) % 101));
            r.set(field::lastReadPtr, std::uint16_t(3 * i));
            r.set(field::credit, std::uint16_t(1000 + i + salt));
            r.setBits(field::flags, bit::del,
                      i == 5 + round % 7 || i == 60 + round % 31 || i == 95 - round % 11);
        }
        return image;
    }
    static void writeBytes(const QByteArray& path, const QByteArray& bytes) {
        QFile f(QFile::decodeName(path));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
};

// Describes where `got` first differs from `want`.
QString difference(const QByteArray& got, const QByteArray& want) {
    // Stops at the first differing byte or at the end of the shorter array, so for a file cut off
    // after 2 of 3 bytes it reports byte 2.
    qsizetype i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return QStringLiteral("%1 bytes, first difference at byte %2 of %3")
        .arg(got.size())
        .arg(i)
        .arg(want.size());
}

// Whether the files after recovery are whole; the reason when they are not.
QString judge(const Sides& before, const Sides& after, const Sides& now) {
    // Asked first, so that a missing file gets its own message instead of being compared as an
    // empty one.
    if (now.user.isNull())
        return QStringLiteral("USER.BBS is missing");
    // If the old and the new file are equal this counts as new, and the stricter rule for the
    // backup below applies.
    const bool isNew = now.user == after.user;
    if (!isNew && now.user != before.user)
        return QStringLiteral("USER.BBS is neither the old nor the new file (%1 from the new)")
            .arg(difference(now.user, after.user));
    // The user file decides which side the lastread files must be on: an old user file with new
    // lastread files is a fault, even though each is whole by itself.
    const Sides& side = isNew ? after : before;
    for (std::size_t i = 0; i < now.lastReads.size(); ++i)
        if (now.lastReads[i] != side.lastReads[i])
            return QStringLiteral("lastread file %1 is not the %2 one the user file is (%3)")
                .arg(i)
                .arg(isNew ? "new" : "old")
                .arg(now.lastReads[i] == (isNew ? before : after).lastReads[i]
                         ? QStringLiteral("it is the other")
                         : difference(now.lastReads[i], side.lastReads[i]));
    // Before the save is in place the backup may be either: made already or not yet.
    if (now.backup != after.backup && (isNew || now.backup != before.backup))
        return QStringLiteral("USER.BAK is not the file before the save (%1)")
            .arg(now.backup.isNull() ? QStringLiteral("missing")
                                     : difference(now.backup, after.backup));
    // An empty string means that nothing was wrong; the callers test it with isEmpty().
    return {};
}

// What was found on disk differs from what the record says was done: some change went
// around the file calls.
QString unrecorded(const DiskImage& expected, const DiskImage& found) {
    // The images are compared by path and content, not by file key, so a file replaced by an
    // identical one under the same path is no difference.
    std::map<QByteArray, QByteArray> want, got;
    for (const auto& [entry, key] : expected.names)
        want[expected.pathOf(entry)] = expected.files.at(key);
    for (const auto& [entry, key] : found.names)
        got[found.pathOf(entry)] = found.files.at(key);
    // This pass finds files that are new or changed. count() is asked before want[path], which
    // would otherwise insert the missing path and hide it from the test.
    for (const auto& [path, bytes] : got)
        if (!want.count(path) || want[path] != bytes)
            return QStringLiteral("%1 was changed without the file calls").arg(QString(path));
    for (const auto& [path, bytes] : want)
        if (!got.count(path))
            return QStringLiteral("%1 was removed without the file calls").arg(QString(path));
    return {};
}

void printOps(const QString& name, const DiskImage& start, const std::vector<DiskOp>& ops) {
    // Indexed by the number of DiskOp::Kind, so the order here must follow that enumeration.
    static const char* const kKinds[] = {"write",  "truncate", "flush", "create",
                                         "rename", "unlink",   "flush directory"};
    std::map<FileKey, QByteArray> names;
    for (const auto& [entry, key] : start.names)
        names[key] = entry.name;
    std::printf("%s:\n", qPrintable(name));
    for (const DiskOp& op : ops) {
        // A write names its file by key alone, so the map follows creations and renames; a
        // temporary file renamed to USER.BBS is printed under that name from then on.
        if (op.kind == DiskOp::Kind::Create || op.kind == DiskOp::Kind::Rename)
            names[op.file] = op.entry.name;
        const QByteArray what = op.kind == DiskOp::Kind::DirFlush ? start.directories.count(op.file) ? start.directories.at(op.file) : QByteArray("?")
                                : op.kind == DiskOp::Kind::Unlink ? op.entry.name
                                : op.kind == DiskOp::Kind::Rename ? op.from.name + " -> " + op.entry.name
                                                                  : names[op.file];
        std::printf("  %-16s %s", kKinds[int(op.kind)], what.constData());
        if (op.kind == DiskOp::Kind::Write)
            std::printf(" at %lld, %lld bytes", static_cast<long long>(op.offset),
                        static_cast<long long>(op.data.size()));
        else if (op.kind == DiskOp::Kind::Truncate)
            std::printf(" to %lld bytes", static_cast<long long>(op.offset));
        std::printf("\n");
    }
}

// Whether `image` has a file that neither `start` nor `end` has.
bool hasNewName(const DiskImage& image, const DiskImage& start, const DiskImage& end) {
    // An entry is a name within a directory. One known to neither side is a file the operation
    // made on its way and recovery left, such as a journal.
    for (const auto& [entry, key] : image.names)
        if (!start.names.count(entry) && !end.names.count(entry))
            return true;
    return false;
}

// One kind of change to check. prepare edits the loaded users in memory and act does the file
// work, so the recording holds the calls of act alone.
struct Operation {
    QString name;
    std::function<void(EditorState&, int round)> prepare; // unsaved edits, before the recording
    std::function<void(EditorState&, const Board&)> act;
};

// Changes every `step`-th user, the first one chosen by `round`.
void editEvery(EditorState& state, int step, int round) {
    // The start is at least 1, so record 0 keeps its values. With step 17 and round 0 the records
    // are 1, 18, 35, 52, 69 and 86; round 1 begins at 2.
    for (std::size_t i = std::size_t(1 + round % step); i < state.userCount;
         i += std::size_t(step)) {
        state.record(i).set(field::credit, std::uint16_t(7 + i + round));
        // The record's bytes were changed directly, so the editor's entry for it is brought up to
        // date here.
        refreshEntry(state, i);
    }
}

// The table of operations. The names also serve as the selection in CrashCheck::operations and are
// listed by crashOperationNames(), so renaming one changes what a caller has to pass.
std::vector<Operation> operations() {
    const auto save = [](EditorState& state, const Board&) { saveUserFile(state); };
    return {
        {QStringLiteral("save, a few records"), [](EditorState& s, int r) { editEvery(s, 17, r); },
         save},
        {QStringLiteral("save, many records"), [](EditorState& s, int r) { editEvery(s, 2, r); },
         save},
        {QStringLiteral("save, every record"), [](EditorState& s, int r) { editEvery(s, 1, r); },
         save},
        {QStringLiteral("sort and save"), [](EditorState& s, int r) { editEvery(s, 3, r); },
         [](EditorState& state, const Board&) {
             SortSpec sortSpec;
             sortSpec.ascending = 0;
             sortUsersBy(state, sortSpec);
             saveUserFile(state);
         }},
        {QStringLiteral("pack and save"), [](EditorState& s, int r) { editEvery(s, 10, r); },
         [](EditorState& state, const Board& board) {
             packUsersQuiet(state, state.settings, board.lastReads);
         }},
        {QStringLiteral("append record"), [](EditorState&, int) {},
         [](EditorState& state, const Board&) { appendUserRecord(state, state.settings, {}); }},
    };
}

// Runs the program's recovery on the disk as it is, flushes left out.
void recover(const Board& board) {
    // This object lives on the stack while the file calls point to it, so the pointer must be
    // reset before the function returns.
    UnflushedCalls calls;
    setFileCalls(&calls);
    recoverUserFile(QFile::decodeName(board.userFile));
    setFileCalls(nullptr);
}

// A crash state whose recovery changed files, to cut that recovery short in turn.
struct RecoveryStart {
    // The disk before recovery ran, with the two whole forms of the operation that was cut short;
    // a recovery cut short must still end in one of those two.
    DiskImage image;
    Sides before, after;
};

// Does the work for one round: records an action, replays its crash states and counts the faults.
// It holds references to the check and the board, so both must outlive it.
class Checker {
public:
    Checker(const CrashCheck& check, Board& board)
        : m_check(check), m_board(board), m_random(check.sampling.seed * 7919 + 1) {}

    // Records `act` run on the disk as it is, checks every crash state of the record and adds
    // the figures to `figures`. `before` and `after` give the files' two whole forms (those of
    // the recording itself when not given).
    void checkRecorded(OperationFigures& figures, const std::function<void()>& act,
                       const Sides* before, const Sides* after,
                       std::vector<RecoveryStart>* starts) {
        DiskImage start = scanTree(m_board.root);
        // The starting files are copied by key before the action can change them; materialize()
        // later builds the crash states from these copies and the recorded ones.
        for (const auto& [entry, key] : start.names)
            keepFile(m_board.keep, start.pathOf(entry), key);
        RecordingCalls calls(m_board.keep, m_check.drop);
        setFileCalls(&calls);
        act();
        setFileCalls(nullptr);
        const std::vector<DiskOp> ops = calls.takeOps();
        // Directories the recording knows are added to the image, so entries in them can be given
        // a path. try_emplace() leaves the ones already scanned as they are.
        for (const auto& [key, dir] : calls.directories())
            start.directories.try_emplace(key, dir);
        const DiskImage end = scanTree(m_board.root);
        figures.operations += std::int64_t(ops.size());
        if (m_check.printOps)
            printOps(figures.name, start, ops);
        // Applying the whole record to the starting image must give what is really on disk. If it
        // does not, a change bypassed the recording and the crash states would mean nothing, so
        // the check ends here with a single fault.
        if (const QString why = unrecorded(applyAll(start, ops), end); !why.isEmpty()) {
            fault(figures, why);
            return;
        }
        // A recovery starts from a half-finished disk, whose own start and end are not the two
        // whole forms, so its caller passes those of the interrupted operation.
        const Sides old = before ? *before : m_board.sidesOf(start);
        const Sides done = after ? *after : m_board.sidesOf(end);
        std::int64_t seen = 0;
        figures.states += forEachCrashState(
            start, ops, m_check.sampling, [&](const DiskImage& state, std::size_t point) {
                if (m_check.printOps)
                    std::printf("  state at %zu\n", point);
                if (!materialize(state, m_board.keep)) {
                    fault(figures, QStringLiteral("the crash state could not be put on disk"));
                    return;
                }
                recover(m_board);
                const DiskImage recovered = scanTree(m_board.root);
                QString why = judge(old, done, m_board.sidesOf(recovered));
                // A file of ours that recovery left (a journal kept) must not change the files
                // at a later start.
                if (why.isEmpty() && hasNewName(recovered, start, end)) {
                    // The first recovery left a file that is on neither side, so a second start is
                    // simulated; the checked files must stay as the first left them.
                    recover(m_board);
                    if (m_board.sidesOf(scanTree(m_board.root)) != m_board.sidesOf(recovered))
                        why = QStringLiteral("a second start changes what the first recovered");
                }
                if (!why.isEmpty())
                    fault(figures, QStringLiteral("power lost after %1 of %2 file operations: %3")
                                       .arg(point)
                                       .arg(ops.size())
                                       .arg(why));
                else if (starts && !unrecorded(state, recovered).isEmpty())
                    offer(*starts, {state, old, done}, ++seen);
            });
    }

private:
    // Keeps the first three faults of each kind: what the state is, not where it was made.
    void fault(OperationFigures& figures, const QString& why) {
        // torn counts every fault reported, while the list of texts below stays short.
        ++figures.torn;
        // The kind is the text after the first ": " and before the next " (". From "power lost
        // after 3 of 9 file operations: USER.BAK is not the file before the save (missing)" this
        // leaves "USER.BAK is not the file before the save", so faults at different points fall
        // together.
        const QString kind = why.section(QStringLiteral(": "), 1).section(QStringLiteral(" ("), 0, 0);
        int same = 0;
        for (const QString& f : figures.faults)
            same += f.contains(kind);
        if (same < 3)
            figures.faults << why;
    }
    // Keeps a fair sample of the recovery starts offered.
    void offer(std::vector<RecoveryStart>& starts, RecoveryStart start, std::int64_t seen) {
        const auto wanted = std::size_t(std::max(0, m_check.recoveryStarts));
        if (starts.size() < wanted) {
            starts.push_back(std::move(start));
        } else if (wanted > 0) {
            // Reservoir sampling: once the list is full, the start with number seen replaces a
            // random slot with the chance wanted / seen. With 2 wanted and the fifth offered, at
            // is 0 to 4 and 0 or 1 takes it, a chance of 2 in 5. seen counts from 1, so the range
            // is never empty.
            const auto at = std::uniform_int_distribution<std::int64_t>(0, seen - 1)(m_random);
            if (at < std::int64_t(wanted))
                starts[std::size_t(at)] = std::move(start);
        }
    }

    const CrashCheck& m_check;
    Board& m_board;
    std::mt19937_64 m_random;
};

} // namespace

QStringList crashOperationNames() {
    QStringList names;
    for (const Operation& op : operations())
        names << op.name;
    // Recovery has no entry in operations(), since it is recorded from the crash states the others
    // leave, so its name is added here.
    return names << QStringLiteral("recovery");
}

std::vector<OperationFigures> runCrashCheck(const CrashCheck& check) {
    const QByteArray parent = !check.workDirectory.isEmpty()
                                  ? check.workDirectory
                                  : QFile::encodeName(QDir::tempPath());
    Board board(parent);
    // The program's own state directory inside the board's tree, so that a journal kept there
    // is recorded and put on disk with the rest.
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    // Kept apart from the value, because a variable that is set but empty has to be restored
    // differently from one that was not set.
    const bool hadStateHome = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", board.root + "/state");
    std::vector<OperationFigures> figures;
    const auto wanted = [&](const QString& name) {
        return check.operations.isEmpty() || check.operations.contains(name);
    };
    // Collects the figures of the recoveries over all operations and rounds, and is therefore
    // added to the result last.
    OperationFigures recovery;
    recovery.name = QStringLiteral("recovery");
    for (const Operation& op : operations()) {
        if (!wanted(op.name))
            continue;
        OperationFigures f;
        f.name = op.name;
        for (int round = 0; round < std::max(1, check.rounds); ++round) {
            CrashCheck roundCheck = check;
            // Another seed for each round lets the sampling choose other crash states, while the
            // same check still gives the same seeds again.
            roundCheck.sampling.seed = check.sampling.seed + std::uint64_t(round) * 1000003;
            Checker checker(roundCheck, board);
            QElapsedTimer timer;
            timer.start();
            board.write(round);
            EditorState state;
            state.settings.userBbs = QFile::decodeName(board.userFile);
            state.settings.maxDir = QFile::decodeName(board.root + "/max");
            // Without loaded users there is nothing to record, so this round counts as one fault
            // and the next is tried.
            if (!loadUserFile(state)) {
                ++f.torn;
                f.faults << QStringLiteral("the board could not be loaded");
                continue;
            }
            op.prepare(state, round);
            std::vector<RecoveryStart> starts;
            // A null list tells checkRecorded() not to collect recovery starts, which saves the
            // work when recovery was not asked for.
            checker.checkRecorded(
                f, [&] { op.act(state, board); }, nullptr, nullptr,
                wanted(QStringLiteral("recovery")) ? &starts : nullptr);
            f.seconds += double(timer.elapsed()) / 1000.0;

            timer.start();
            for (const RecoveryStart& s : starts) {
                // Puts the crash state back first, because earlier checks left the tree in another
                // state. The recovery is then run under the recording calls and without a list for
                // further starts, so the nesting ends at this level.
                materialize(s.image, board.keep);
                checker.checkRecorded(
                    recovery, [&] { recoverUserFile(QFile::decodeName(board.userFile)); },
                    &s.before, &s.after, nullptr);
            }
            recovery.seconds += double(timer.elapsed()) / 1000.0;
        }
        figures.push_back(f);
    }
    if (wanted(QStringLiteral("recovery")))
        figures.push_back(recovery);
    // The environment belongs to the whole process, so the caller gets it back as it was.
    if (hadStateHome)
        qputenv("XDG_STATE_HOME", stateHome);
    else
        qunsetenv("XDG_STATE_HOME");
    return figures;
}

} // namespace zarn::crash
