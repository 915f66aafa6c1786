/*
 * Builds, copies and compares the boards that the store benchmarks run on. A new board starts as
 * one image of user records, filled in memory and written in one go; then come the lastread files
 * and the area file whose records point to them. The random engine has a fixed seed, so equal
 * arguments flag the same users. Copying and comparing work on whole directory trees, so two
 * results grown from one board can be checked byte for byte.
 */
#include "bench_store_board.h"

#include "AreaFileBuilder.h"
#include "areas/AreaRecord.h"
#include "userfile/UserRecord.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <filesystem>
#include <map>
#include <random>

namespace zarn::bench {
namespace {

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The top bit is set in every byte, so no byte is zero and a slot cleared to zeros stands out.
// Seed 3 starts with 0x83, and the pattern repeats after 128 bytes.
QByteArray pattern(qsizetype n, int seed) {
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(0x80 | ((i + seed) & 0x7F));
    return b;
}

} // namespace

Settings writeBenchBoard(const QString& dir, int users, int flaggedPercent, int areas) {
    QDir().mkpath(dir);
    Settings s;
    s.userBbs = dir + "/USER.BBS";
    s.msgAreas = dir + "/AREA.DAT";
    s.fileAreas = s.msgAreas;
    s.maxDir = dir + "/max";
    QDir().mkpath(s.maxDir);

    QByteArray image(qsizetype(users) * kFullRecordLength, '\0');
    std::mt19937 random(1);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int i = 0; i < users; ++i) {
        UserRecord rec(reinterpret_cast<std::uint8_t*>(image.data()) + i * kFullRecordLength,
                       kFullRecordLength);
        rec.set(field::structLen, kFullRecordLength / 20);
        rec.setText(field::name, "Caller " + QByteArray::number(i));
        rec.set(field::lastReadPtr, i);
        rec.set(field::timesCalled, i * 7);
        // The draw is 0 to 99, so 10 percent flags the draws 0 to 9, 0 flags nobody and 100
        // everybody.
        if (percent(random) < flaggedPercent)
            rec.setBits(field::flags, bit::del, true);
    }
    writeBytes(s.userBbs, image);

    std::vector<AreaRecord> records;
    for (int k = 0; k < areas; ++k) {
        AreaRecord a;
        a.name = "Area " + QByteArray::number(k);
        if (k % 2 == 0) {
            const QString sub = dir + "/msg" + QString::number(k);
            QDir().mkpath(sub);
            // Two bytes per user here, four in a base file: 65,535 users give 131,070 and 262,140
            // bytes.
            writeBytes(sub + "/LASTREAD.BBS", pattern(qsizetype(users) * 2, k));
            a.msgPath = QFile::encodeName(sub);
        } else {
            const QString base = dir + "/base" + QString::number(k);
            writeBytes(base + ".sql", pattern(qsizetype(users) * 4, k));
            a.msgType = area::baseFileType;
            a.msgPath = QFile::encodeName(base);
        }
        records.push_back(a);
    }
    writeBytes(s.msgAreas, test::buildAreaFile(records, 1200));
    return s;
}

// Files that exist in `to` alone are left there, and a copied area file still holds the lastread
// paths it was written with.
void copyBoard(const QString& from, const QString& to) {
    namespace fs = std::filesystem;
    fs::create_directories(to.toStdString());
    fs::copy(from.toStdString(), to.toStdString(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

bool sameFiles(const QString& a, const QString& b, std::string* firstDifference) {
    std::map<QString, QByteArray> left, right;
    for (auto [root, files] : {std::pair{a, &left}, std::pair{b, &right}}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Keys are paths relative to each root, such as /USER.BBS, so the two trees line up.
            const QString p = it.next();
            (*files)[p.mid(root.size())] = readBytes(p);
        }
    }
    if (left == right)
        return true;
    // Goes through the files of `a` in name order. If all of them match, the maps can differ just
    // by extra files in `b`.
    for (const auto& [name, bytes] : left) {
        auto other = right.find(name);
        if (other == right.end() || other->second != bytes) {
            *firstDifference = name.toStdString();
            return false;
        }
    }
    *firstDifference = "a file only in " + b.toStdString();
    return false;
}

} // namespace zarn::bench
