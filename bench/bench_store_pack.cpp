// Pack & Save on a 65,535-user board with 10% flagged and 300 message areas, against a pack
// written the straightforward way (one pass over the area file and one open of every lastread
// file per removed user, one write per record) and against writing the packed file alone.
#include "bench_store_board.h"

#include "areas/AreaRecord.h"
#include "areas/LastReadFiles.h"
#include "edit/EditorState.h"
#include "edit/EditorStore.h"
#include "userfile/BoardActivity.h"
#include "userfile/FileIo.h"
#include "userfile/FileUserCount.h"
#include "userfile/PackUsers.h"
#include "userfile/Recovery.h"
#include "userfile/SaveUsers.h"
#include "userfile/UserList.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarn;
using namespace zarn::bench;

namespace {

constexpr int kUsers = 65535;
constexpr int kFlaggedPercent = 10;
constexpr int kAreas = 300;

QTemporaryDir* g_root;
QString pristine() {
    return g_root->filePath("pristine");
}

bool lockFd(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void referenceClearLastRead(const QString& msgAreas, std::uint16_t slot) {
    const int areaFd = ::open(QFile::encodeName(msgAreas).constData(), O_RDONLY);
    if (areaFd < 0)
        return;
    QByteArray block(qsizetype(kAreaBlockSize), '\0');
    if (::pread(areaFd, block.data(), kAreaBlockSize, 0) != qsizetype(kAreaBlockSize)) {
        ::close(areaFd);
        return;
    }
    const std::uint16_t structLen = parseAreaRecord(block).structLen;
    for (off_t at = 0;; at += structLen) {
        if (::pread(areaFd, block.data(), kAreaBlockSize, at) != qsizetype(kAreaBlockSize))
            break;
        const AreaRecord area = parseAreaRecord(block);
        if (!area.msgPath.isEmpty()) {
            const QByteArray name = area.msgPath + (area.isBaseFile() ? ".sql" : "/LASTREAD.BBS");
            const int fd = ::open(name.constData(), O_RDWR);
            if (fd >= 0 && lockFd(fd)) {
                struct stat st {};
                const off_t width = area.isBaseFile() ? 4 : 2;
                const off_t offset = off_t(slot) * width;
                static const char zeros[4] = {};
                if (::fstat(fd, &st) == 0 && offset < st.st_size &&
                    ::pwrite(fd, zeros, size_t(width), offset) != width) {
                    // skipped, as an unopenable file would be
                }
            }
            if (fd >= 0)
                ::close(fd);
        }
        if (structLen == 0)
            break;
    }
    ::close(areaFd);
}

void referencePack(EditorState& state) {
    if (boardActive(state.settings))
        return;
    const auto users = usersInFile(state.settings.userBbs);
    if (!users || *users != state.userCount)
        return;
    copyFile(nativePath(state.settings.userBbs), nativePath(backupPath(state.settings.userBbs)));
    const int fd = ::open(QFile::encodeName(state.settings.userBbs).constData(),
                          O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || !lockFd(fd))
        return;
    for (std::size_t i = 0; i < state.userCount; ++i) {
        const UserRecord rec = state.record(i);
        if (rec.isDeleted())
            referenceClearLastRead(state.settings.msgAreas, rec.get(field::lastReadPtr));
        else if (::write(fd, rec.data(), state.recordLength) != state.recordLength)
            break;
    }
    ::close(fd);
    reloadUserFile(state);
}

// A copy of the pristine board at `dir`, loaded.
void loadBoard(EditorState& state, QuietOperator& ui, const QString& dir) {
    copyBoard(pristine(), dir);
    ::sync(); // start every run with nothing of the copy still waiting to go to disk
    state.ui = &ui;
    state.settings.userBbs = dir + "/USER.BBS";
    state.settings.msgAreas = dir + "/AREA.DAT";
    state.settings.fileAreas = state.settings.msgAreas;
    state.settings.maxDir = dir + "/max";
    loadUserFile(state);
}

// `pack` answers whether the file was packed.
template <typename Pack> void runPack(benchmark::State& bs, const char* sub, Pack pack) {
    QuietOperator ui;
    EditorState state;
    const QString dir = g_root->filePath(sub);
    for (auto _ : bs) {
        bs.PauseTiming();
        loadBoard(state, ui, dir);
        bs.ResumeTiming();
        if (!pack(state))
            bs.SkipWithError("nothing was packed");
    }
}

void BM_Pack(benchmark::State& bs) {
    runPack(bs, "ours", [](EditorState& s) { return packUsersQuiet(s); });
}
void BM_ReferencePack(benchmark::State& bs) {
    runPack(bs, "reference", [](EditorState& s) {
        referencePack(s);
        return s.userCount < kUsers;
    });
}
// The pack's file work alone, without the reload of the list that both packs end with.
void BM_PackFilesOnly(benchmark::State& bs) {
    runPack(bs, "files", [](EditorState& s) {
        return writePackedFile(s, s.settings.userBbs, lastReadFiles(s.settings.msgAreas)) ==
               PackResult::Packed;
    });
}

void BM_WritePackedFileAlone(benchmark::State& bs) {
    QuietOperator ui;
    EditorState state;
    loadBoard(state, ui, g_root->filePath("alone"));
    QByteArray packed;
    for (std::size_t i = 0; i < state.userCount; ++i)
        if (!state.record(i).isDeleted())
            packed.append(reinterpret_cast<const char*>(state.record(i).data()),
                          state.recordLength);
    const QByteArray path = QFile::encodeName(g_root->filePath("alone/PACKED.BBS"));
    for (auto _ : bs) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, packed.constData(), size_t(packed.size())) != packed.size() ||
            ::fsync(fd) != 0)
            bs.SkipWithError("write failed");
        ::close(fd);
    }
}

// fsync of every file in `dir` and below: what a pack wrote is then on disk, and a file it did
// not write costs next to nothing.
bool flushEveryFile(const QString& dir) {
    bool ok = true;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const int fd = ::open(QFile::encodeName(it.next()).constData(), O_RDONLY);
        ok = fd >= 0 && ::fsync(fd) == 0 && ok;
        if (fd >= 0)
            ::close(fd);
    }
    return ok;
}

// Pack & Save (with its backup and the reload of the list) until every file it wrote is on disk.
void BM_PackToDisk(benchmark::State& bs) {
    const QString dir = g_root->filePath("todisk");
    // The copied area file still names the lastread files of the pristine board.
    runPack(bs, "todisk", [&](EditorState& s) {
        return packUsersQuiet(s) && flushEveryFile(dir) && flushEveryFile(pristine());
    });
}

// What a pack must write, written and flushed the plain way: the packed user file in one
// write, and every lastread file with its removed users' slots cleared in one write each.
void BM_WriteAndFlushPackedAndLastReadAlone(benchmark::State& bs) {
    QuietOperator ui;
    EditorState state;
    loadBoard(state, ui, g_root->filePath("plainpack"));
    QByteArray packed;
    std::vector<std::uint16_t> removed;
    for (std::size_t i = 0; i < state.userCount; ++i) {
        const UserRecord rec = state.record(i);
        if (rec.isDeleted())
            removed.push_back(rec.get(field::lastReadPtr));
        else
            packed.append(reinterpret_cast<const char*>(rec.data()), state.recordLength);
    }
    std::vector<std::pair<QByteArray, QByteArray>> lastRead; // path, cleared contents
    for (const LastReadFile& f : lastReadFiles(state.settings.msgAreas)) {
        QFile file(QFile::decodeName(f.path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = file.readAll();
        for (std::uint16_t slot : removed)
            if ((slot + 1) * f.width <= bytes.size())
                std::memset(bytes.data() + slot * f.width, 0, std::size_t(f.width));
        lastRead.emplace_back(f.path, std::move(bytes));
    }
    const QByteArray path = QFile::encodeName(g_root->filePath("plainpack/PACKED.BBS"));
    auto writeFlushed = [](const QByteArray& name, const QByteArray& bytes, int flags) {
        const int fd = ::open(name.constData(), flags, 0644);
        const bool ok = fd >= 0 &&
                        ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size() &&
                        ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    for (auto _ : bs) {
        bool ok = writeFlushed(path, packed, O_WRONLY | O_CREAT | O_TRUNC);
        for (const auto& [name, bytes] : lastRead)
            ok = writeFlushed(name, bytes, O_WRONLY) && ok;
        if (!ok)
            bs.SkipWithError("write failed");
    }
}

BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PackFilesOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ReferencePack)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WritePackedFileAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PackToDisk)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_WriteAndFlushPackedAndLastReadAlone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// Both packs on copies of one board must leave the same bytes in every file.
bool packsAgree() {
    QuietOperator ui;
    EditorState ours, reference;
    loadBoard(ours, ui, g_root->filePath("check-ours"));
    loadBoard(reference, ui, g_root->filePath("check-reference"));
    packUsersQuiet(ours);
    referencePack(reference);
    std::string difference;
    const bool same = sameFiles(g_root->filePath("check-ours"), g_root->filePath("check-reference"),
                                &difference) &&
                      ours.userCount == reference.userCount && ours.userCount < kUsers;
    std::printf("same resulting files (user file, backup, %d lastread files): %s%s%s\n", kAreas,
                same ? "yes" : "NO", same ? "" : ", first difference: ", difference.c_str());
    return same;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    QTemporaryDir root;
    g_root = &root;
    writeBenchBoard(pristine(), kUsers, kFlaggedPercent, kAreas);
    if (!packsAgree())
        return 1;
    FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("pack vs reference", "BM_ReferencePack", "BM_Pack", "goal >= 100x");
    reporter.printRatio("pack vs writing the packed file alone", "BM_Pack",
                        "BM_WritePackedFileAlone", "goal <= 3x");
    reporter.printRatio("Pack & Save until on disk vs writing and flushing the packed file and "
                        "the lastread files alone",
                        "BM_PackToDisk", "BM_WriteAndFlushPackedAndLastReadAlone",
                        "goal: at most 2x");
    reporter.printRatio("pack's file work (no reload) vs writing the packed file alone",
                        "BM_PackFilesOnly", "BM_WritePackedFileAlone", "goal <= 3x");
    benchmark::Shutdown();
    return 0;
}
