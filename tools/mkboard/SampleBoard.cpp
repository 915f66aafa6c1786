/*
 * Builds a complete sample board in a directory: an area file, last-read files, a user file, the
 * bundled samples and a profile that points to them. writeSampleBoard() checks its options and the
 * target first, creates the directories, and then makes the areas, because makeUserFile() takes
 * area names from them for the users. One Random runs through both steps, so each draw shifts the
 * values drawn after it. Files go out through writeWhole(), and the profile is written last, when
 * what it names exists. A failure part way returns false and leaves the files already written in
 * place.
 */
#include "SampleBoard.h"

#include "areas/AreaRecord.h"
#include "config/Profile.h"
#include "config/Settings.h"
#include "userfile/Dates.h"
#include "userfile/UserRecord.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>

#include <array>
#include <vector>

// The sample files live in this static library's resources, which need registering once.
static void initSampleResources() {
    // Qt does not allow this macro inside a namespace, which is why the function stands outside
    // zarn.
    Q_INIT_RESOURCE(samples);
}

namespace zarn {
namespace {

// A small deterministic generator (splitmix64): the same seed gives the same board on every
// machine, which the standard distributions do not promise.
class Random {
public:
    // Any seed will do, 0 included, as next() adds a constant before it mixes.
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        // The state only moves by a fixed odd step, with unsigned wraparound; the shifts and
        // multiplications below scramble a copy and leave the state itself alone.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be positive: 0 would divide by zero, and a negative n would turn
    // into a huge unsigned divisor.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // Takes one draw; chance(8) is true for 0 to 7, which is 8 cases in 100.
    bool chance(int percent) { return below(100) < percent; }
    // Returns a reference into the array, so the array has to outlive its use. An entry listed
    // twice is drawn twice as often.
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& items) {
        return items[std::size_t(below(int(N)))];
    }

private:
    std::uint64_t m_state;
};

// Names are code page 437 bytes: \x82 e-acute, \x81 u-umlaut, \x87 c-cedilla, \x94 o-umlaut,
// \x8F A-ring, \x84 a-umlaut, \xA4 n-tilde.
constexpr auto kFirstNames = std::to_array<const char*>({"John",
                                                         "Mary",
                                                         "Peter",
                                                         "Linda",
                                                         "Jos\x82",
                                                         "J\x81rgen",
                                                         "Fran\x87ois",
                                                         "Bj\x94rn",
                                                         "\x8F"
                                                         "sa",
                                                         "Ren\x82",
                                                         "Carlos",
                                                         "Susan",
                                                         "Mike",
                                                         "Karen",
                                                         "David",
                                                         "Nancy",
                                                         "Steve",
                                                         "Lisa",
                                                         "Paul",
                                                         "Donna",
                                                         "Mark",
                                                         "Sandra",
                                                         "Kevin",
                                                         "Ruth",
                                                         "Gary",
                                                         "Sharon",
                                                         "Frank",
                                                         "Laura",
                                                         "Scott",
                                                         "Helen",
                                                         "Eric",
                                                         "Ann"});
// A hex escape takes in every hex digit that follows, so a literal must be split before letters
// such as a, d or e: \xA1 and a written together would read as \xA1a. In this list \xA1 is i-acute
// and \x8A e-grave.
constexpr auto kLastNames = std::to_array<const char*>({"Smith",
                                                        "Johnson",
                                                        "Williams",
                                                        "Brown",
                                                        "Jones",
                                                        "M\x81ller",
                                                        "Garc\xA1"
                                                        "a",
                                                        "Mart\xA1nez",
                                                        "Nu\xA4"
                                                        "ez",
                                                        "Dubois",
                                                        "Lef\x8A"
                                                        "vre",
                                                        "Schr\x94"
                                                        "der",
                                                        "Bj\x94rklund",
                                                        "Wilson",
                                                        "Moore",
                                                        "Taylor",
                                                        "Anderson",
                                                        "Thomas",
                                                        "Jackson",
                                                        "White",
                                                        "Harris",
                                                        "Martin",
                                                        "Thompson",
                                                        "Clark"});
constexpr auto kAliases = std::to_array<const char*>(
    {"Wizard", "Modem Mike", "Night Owl", "SysGod", "Zmodem", "Lurker", "Fidonaut", "Byte", "Echo",
     "Ansi Artist", "Doorman", "Cracker Jack", "Packet", "Baud Rate", "Netmail", "Tosser"});
constexpr auto kCities = std::to_array<const char*>(
    {"Toronto, ON", "Austin, TX", "M\x81nchen",
     "Montr\x82"
     "al, QC",
     "Seattle, WA", "Oslo", "Z\x81rich", "Boston, MA", "Denver, CO", "Malm\x94", "Lyon",
     "Portland, OR", "Chicago, IL", "K\x94ln", "Vancouver, BC", "Atlanta, GA", "Helsinki"});
constexpr auto kAreaNames =
    std::to_array<const char*>({"MUFFIN", "GENERAL", "OS2", "ANSI", "FIDONEWS", "SYSOP", "DOORS",
                                "FILES", "TECH", "BUYSELL", "CHAT", "GAMES"});
// Repeats act as weights: level 2 comes up in 3 of 8 draws. Level 10 is absent because only the
// first user gets it.
constexpr std::array<std::int16_t, 8> kPrivileges = {2, 2, 2, 3, 1, 4, 5, -2};
constexpr std::array<std::uint8_t, 5> kHelpLevels = {6, 4, 2, 32, 4};

// Both the distance between records in AREA.DAT and the length stored in each of them, so the two
// cannot drift apart.
constexpr std::uint16_t kAreaRecordLength = 1200;

// Writes all of the bytes or leaves the old file as it was: QSaveFile collects them in a temporary
// file that replaces the target only on commit(). The directory must already exist. error may be
// null.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    // The order matters, since a short write has to stop the chain before commit() puts the new
    // file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// What later steps need to know about an area. messagePath stays empty for a file-only area,
// filePath for one without a file section.
struct Area {
    QByteArray name;
    bool baseFile = false;
    QString messagePath; // directory, or path and base name of a base-file area
    QString filePath;
};

// Returns the image of the whole user file, with user i at i * kFullRecordLength. User 0 is the
// sysop and gets fixed values for name, privilege and keys, and neither an expiry nor a deletion
// mark. Adding or moving a draw changes the data that follows for the same seed.
QByteArray makeUserFile(const SampleBoardOptions& options, const std::vector<Area>& areas,
                        Random& rnd) {
    // Zero filled, so a field that is skipped below, such as an alias or an expiry, reads as empty
    // or 0.
    QByteArray image(options.users * kFullRecordLength, '\0');
    for (int i = 0; i < options.users; ++i) {
        // The record works directly on the bytes of image, so image must not be resized while rec
        // is in use.
        UserRecord rec(reinterpret_cast<std::uint8_t*>(image.data()) + i * kFullRecordLength,
                       kFullRecordLength);
        QByteArray name = i == 0 ? QByteArray("Sysop Supreme")
                                 : QByteArray(rnd.pick(kFirstNames)) + ' ' + rnd.pick(kLastNames);
        // The test for i comes first, so the sysop's name is left alone and takes no draw here.
        if (i > 0 && rnd.chance(8))
            name = name.toLower(); // callers do type their names in lower case
        rec.setText(field::name, name);
        rec.setText(field::location, rnd.pick(kCities));
        if (rnd.chance(40))
            rec.setText(field::alias, rnd.pick(kAliases));
        // The lower bounds keep the groups at three, three and four digits without padding: 200 to
        // 999, 100 to 999 and 1000 to 9999.
        rec.setText(field::phone, QByteArray::number(200 + rnd.below(800)) + '-' +
                                      QByteArray::number(100 + rnd.below(900)) + '-' +
                                      QByteArray::number(1000 + rnd.below(9000)));
        rec.set(field::lastReadPtr, i); // every user has a slot of their own
        QByteArray password;
        // The limit is drawn again on each pass. It is at least 6 and at most 11, so the password
        // gets 6 to 11 letters.
        for (int k = 0; k < 6 + rnd.below(6); ++k)
            password.append(char('a' + rnd.below(26)));
        rec.setText(field::password, password);
        rec.set(field::timesCalled, rnd.below(i == 0 ? 5000 : 900));
        rec.set(field::helpLevel, rnd.pick(kHelpLevels));
        rec.set(field::video, rnd.below(3));
        rec.set(field::nulls, rnd.chance(5) ? rnd.below(10) : 0);
        // Bits 0 to 5 are random, bit 6 stays clear, and bit 7 is set for about one user in ten.
        rec.set(field::bits, rnd.below(0x40) | (rnd.chance(10) ? 0x80 : 0));
        // The mask 0xDB keeps bits 2 and 5 clear; the others in the low byte are random.
        rec.set(field::bits2, (rnd.below(0x100) & 0xDB) | (rnd.chance(10) ? 0x0100 : 0));
        rec.set(field::priv, i == 0 ? std::int16_t(10) : rnd.pick(kPrivileges));
        // The length is stored in units of 20 bytes, so a 240-byte record holds 12.
        rec.set(field::structLen, kFullRecordLength / 20);
        rec.set(field::timeToday, rnd.below(120));
        std::uint16_t flags = 0;
        if (i > 0 && rnd.chance(4))
            flags |= bit::del;
        // The draw comes first and is made for the sysop too; swapping the two conditions would
        // shift the later values.
        if (rnd.chance(10) || i == 0)
            flags |= bit::perm;
        rec.set(field::flags, flags);
        rec.set(field::screenWidth, rnd.chance(80) ? 80 : 132);
        rec.set(field::screenLength, rnd.chance(70) ? 24 : 25);
        rec.set(field::credit, rnd.below(20) * 50);
        rec.set(field::debit, rnd.below(10) * 25);
        // A user gets a date limit or a minute limit, never both. About 20 percent take the first
        // branch and 5 percent of the rest, 4 percent overall, the second.
        if (i > 0 && rnd.chance(20)) {
            PackedStamp expiry;
            // Days stop at 28, so each one exists in every month. The years run from 1996 to 2030.
            setStampDate(expiry.date, 1 + rnd.below(28), 1 + rnd.below(12), 1996 + rnd.below(35));
            rec.setStamp(field::expiryDate, expiry);
            rec.set(field::expiryFlags, bit::expireDays | bit::expireDemote);
            rec.set(field::expiryPriv, 1);
        } else if (i > 0 && rnd.chance(5)) {
            // Whole hours, from 60 to 6000 minutes.
            rec.set(field::expiryMinutes, 60 * (1 + rnd.below(100)));
            rec.set(field::expiryFlags, bit::expireMinutes | bit::expireAxe);
        }
        PackedStamp lastCall;
        setStampDate(lastCall.date, 1 + rnd.below(28), 1 + rnd.below(12), 1992 + rnd.below(35));
        setStampTime(lastCall.time, rnd.below(24), rnd.below(60), rnd.below(30));
        rec.setStamp(field::lastCall, lastCall);
        std::uint32_t keys = i == 0 ? 0xFFFFFFFFu : std::uint32_t(rnd.next());
        // A bit survives only if it is set in all three random words, a chance of 1 in 8, which
        // leaves about 4 of the 32 keys.
        if (i > 0)
            keys &= std::uint32_t(rnd.next()) & std::uint32_t(rnd.next()); // a few keys each
        rec.set(field::keys, keys);
        rec.set(field::language, rnd.below(3));
        rec.set(field::protocol, rnd.chance(10) ? -1 : rnd.below(6));
        rec.set(field::uploads, rnd.below(50000));
        rec.set(field::downloads, rnd.below(200000));
        rec.set(field::downloadsToday, rnd.below(2000));
        // Without areas below(0) would divide by zero, so both names stay empty then.
        if (!areas.empty()) {
            rec.setText(field::lastMsgArea, areas[std::size_t(rnd.below(int(areas.size())))].name);
            rec.setText(field::lastFileArea, areas[std::size_t(rnd.below(int(areas.size())))].name);
        }
        rec.set(field::compressor, rnd.below(4));
        rec.set(field::extra, rnd.chance(5) ? -rnd.below(100) : 0);
        // Bytes the editor does not interpret: a real board keeps data there.
        rec.data()[110] = char(rnd.below(256));
        rec.data()[150] = char(rnd.below(256));
        rec.data()[170] = char(rnd.below(256));
    }
    return image;
}

} // namespace

// Returns true only when the whole board is written. error may be null. With replace unset, a
// directory that already holds a user or area file is refused.
bool writeSampleBoard(const QString& dir, const SampleBoardOptions& options, QString* error) {
    // 65535 is also the most users that loading a user file accepts.
    if (options.users < 0 || options.users > 65535 || options.areas < 0) {
        if (error)
            *error = QStringLiteral("The board needs 0 to 65535 users and 0 or more areas.");
        return false;
    }
    // Made absolute because the path is stored in the area file and the profile, where it must not
    // depend on the current directory.
    QDir root(QDir(dir).absolutePath());
    // Runs before anything is created, so a refusal leaves the directory as it was.
    for (const char* name : {"USER.BBS", "AREA.DAT"}) {
        if (!options.replace && root.exists(QLatin1String(name))) {
            if (error)
                *error = QStringLiteral("%1 already holds %2; it may be a real board. Use "
                                        "another directory, or --replace to write over it.")
                             .arg(root.absolutePath(), QLatin1String(name));
            return false;
        }
    }
    // mkpath() also creates missing parents, the board directory among them, and succeeds if the
    // path already exists.
    if (!root.mkpath(QStringLiteral("msg")) || !root.mkpath(QStringLiteral("files")) ||
        !root.mkpath(QStringLiteral("macros"))) {
        if (error)
            *error = QStringLiteral("Cannot create the directories of %1.").arg(dir);
        return false;
    }
    const QString base = root.absolutePath();
    // The areas draw from this generator before the users do, so a different number of areas can
    // also change the users made from the same seed.
    Random rnd(options.seed);

    // Areas: mostly both sections, every fourth a base-file area, every fifth file-only.
    std::vector<Area> areas;
    QByteArray areaFile(options.areas * kAreaRecordLength, '\0');
    for (int k = 0; k < options.areas; ++k) {
        Area area;
        area.name = QByteArray(kAreaNames[std::size_t(k) % kAreaNames.size()]);
        // The twelve names repeat with the round as a suffix: area 12 is MUFFIN1 and area 25 is
        // GENERAL2.
        if (k >= int(kAreaNames.size()))
            area.name += QByteArray::number(k / int(kAreaNames.size()));
        const bool fileOnly = k % 5 == 4;
        // File-only wins where both rules match: areas 1, 5 and 13 are base-file areas, but 9 is
        // file-only.
        area.baseFile = !fileOnly && k % 4 == 1;
        const QString lower = QString::fromLatin1(area.name.toLower());
        if (!fileOnly) {
            // Directory areas come with and without a closing slash, so both spellings occur: area
            // 0 gets msg/muffin and area 3 gets msg/ansi/.
            area.messagePath = area.baseFile ? base + "/msg/" + lower
                                             : base + "/msg/" + lower + (k % 2 ? "/" : "");
            // The last part of a base-file path is a file name stem, not a directory. Area 1 keeps
            // its files as msg/general plus an extension.
            if (!area.baseFile)
                root.mkpath("msg/" + lower);
        }
        // Every third area, from area 2 on, has no file section, and its filePath stays empty.
        if (k % 3 != 2) {
            area.filePath = base + "/files/" + lower + "/";
            root.mkpath("files/" + lower);
        }
        AreaRecord rec;
        // Stored in bytes here, unlike the user record, which counts units of 20.
        rec.structLen = kAreaRecordLength;
        rec.name = area.name;
        rec.msgType = area.baseFile ? area::baseFileType : 0;
        // The record holds bytes, so the path is converted to the encoding used for file names.
        rec.msgPath = QFile::encodeName(area.messagePath);
        rec.filePath = QFile::encodeName(area.filePath);
        writeAreaRecord(areaFile, k * kAreaRecordLength, rec);

        // Lastread file: a word per user slot, with the user's last message number.
        if (!fileOnly) {
            // Base-file areas use four bytes per user, directory areas two. The highest number
            // drawn below, 5000, fits in both.
            const int width = area.baseFile ? 4 : 2;
            QByteArray lastRead(options.users * width, '\0');
            for (int s = 0; s < options.users; ++s) {
                const std::uint32_t v = std::uint32_t(1 + rnd.below(5000));
                // Low byte first whatever the machine: 5000 is 0x1388 and is stored as 88 13,
                // followed by two zero bytes when the width is 4.
                for (int b = 0; b < width; ++b)
                    lastRead[s * width + b] = char(v >> (8 * b));
            }
            // filePath() adds a separator only where one is lacking, so both spellings of the
            // directory work. A base-file area gets its extension straight after the stem.
            const QString path = area.baseFile ? area.messagePath + ".sql"
                                               : QDir(area.messagePath).filePath("LASTREAD.BBS");
            if (!writeWhole(path, lastRead, error))
                return false;
        }
        areas.push_back(area);
    }
    if (!writeWhole(root.filePath("AREA.DAT"), areaFile, error))
        return false;
    // Has to follow the loop above, as the users' last areas are picked from the finished list.
    if (!writeWhole(root.filePath("USER.BBS"), makeUserFile(options, areas, rnd), error))
        return false;

    // The templates, the sample macros and the list of them, as they are installed.
    initSampleResources();
    QDirIterator samples(QStringLiteral(":/samples"), QDir::Files, QDirIterator::Subdirectories);
    // Cutting off the resource prefix keeps the relative path, so a sample below macros lands in
    // the macros directory created earlier.
    while (samples.hasNext()) {
        const QString from = samples.next();
        QFile file(from);
        if (!file.open(QIODevice::ReadOnly) ||
            !writeWhole(root.filePath(from.mid(QStringLiteral(":/samples/").size())),
                        file.readAll(), error))
            return false;
    }

    const QString profilePath = root.filePath(QStringLiteral("ZARNPM.INI"));
    // An old profile is removed first, so none of its other settings carry over into the new
    // board.
    QFile::remove(profilePath);
    Profile profile(profilePath);
    // The chain stops at the first value that cannot be written. FileAreas and MsgAreas name the
    // same file, because an area record holds both paths.
    const bool profileWritten = profile.setText("Version", kCurrentSettingsVersion) &&
                                profile.setText("MaxDir", base) &&
                                profile.setText("UserBBS", root.filePath("USER.BBS")) &&
                                profile.setText("FileAreas", root.filePath("AREA.DAT")) &&
                                profile.setText("MsgAreas", root.filePath("AREA.DAT"));
    if (!profileWritten) {
        if (error)
            *error = QStringLiteral("Cannot write %1.").arg(profilePath);
        return false;
    }
    return true;
}

} // namespace zarn
