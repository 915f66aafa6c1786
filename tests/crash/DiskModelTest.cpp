// The crash states the model makes from a record of file operations: what a flush makes
// lasting stays, everything after it may be lost, kept or torn at sectors.
#include "DiskModel.h"

#include <gtest/gtest.h>

#include <set>

using namespace zarn::crash;

namespace {

const FileKey kDir{1, 1}, kOld{1, 2}, kNew{1, 3};

DiskOp write(const FileKey& f, std::int64_t at, QByteArray data) {
    DiskOp op;
    op.kind = DiskOp::Kind::Write;
    op.file = f;
    op.offset = at;
    op.data = std::move(data);
    return op;
}
DiskOp flush(DiskOp::Kind kind, const FileKey& f) {
    DiskOp op;
    op.kind = kind;
    op.file = f;
    return op;
}

DiskImage oneFile() {
    DiskImage image;
    image.directories[kDir] = "/board";
    image.names[{kDir, "F"}] = kOld;
    image.files[kOld] = QByteArray(2 * kSectorSize, 'o');
    return image;
}

// Each state's file F, as a letter per sector, by point.
std::map<std::size_t, std::set<QByteArray>> sectorsByPoint(const DiskImage& before,
                                                          const std::vector<DiskOp>& ops) {
    // The tests compare whole sets, so a point has to show every combination: 40 random draws make
    // it very unlikely that one of the four outcomes of two sectors is missed. With onceOnly on,
    // "nn" met at point 1 would not be given again at point 2, and seen.at(2) would throw.
    Sampling sampling;
    sampling.tornPerPoint = 40;
    sampling.onceOnly = false;
    std::map<std::size_t, std::set<QByteArray>> seen;
    forEachCrashState(before, ops, sampling, [&](const DiskImage& state, std::size_t point) {
        const QByteArray* f = state.fileAt("/board/F");
        QByteArray letters;
        // The first byte stands for its whole sector, which works because the tests fill a sector
        // with a single letter: 1024 bytes give two letters, read at 0 and 512.
        for (qsizetype at = 0; f && at < f->size(); at += kSectorSize)
            letters.append(f->at(at));
        seen[point].insert(f ? letters : QByteArray("missing"));
    });
    return seen;
}

TEST(CrashModel, UnflushedSectorsAreEachKeptOrLostAndFlushedOnesStay) {
    std::vector<DiskOp> ops{write(kOld, 0, QByteArray(2 * kSectorSize, 'n')),
                            flush(DiskOp::Kind::FileFlush, kOld)};
    const auto seen = sectorsByPoint(oneFile(), ops);
    // Two sectors that are kept or lost independently give 2 x 2 outcomes; the flush then leaves
    // only the written bytes.
    EXPECT_EQ(seen.at(1), (std::set<QByteArray>{"oo", "on", "no", "nn"}));
    EXPECT_EQ(seen.at(2), (std::set<QByteArray>{"nn"}));
}

TEST(CrashModel, AWriteThatGrowsTheFileLeavesAnySizeOnTheWayAndZerosWhereItDidNotGetOut) {
    std::vector<DiskOp> ops{write(kOld, 2 * kSectorSize, QByteArray(2 * kSectorSize, 'n'))};
    const auto seen = sectorsByPoint(oneFile(), ops);
    const QByteArray z("\0", 1);
    // The write starts at the old end, so the file may be two, three or four sectors long. Each
    // added sector is written or zero, which makes 1 + 2 + 4 = 7 states.
    EXPECT_EQ(seen.at(1), (std::set<QByteArray>{"oo", "oon", "oo" + z, "oonn", "oon" + z,
                                                "oo" + z + "n", "oo" + z + z}));
}

TEST(CrashModel, ARenameLastsOnlyOnceItsDirectoryIsFlushed) {
    DiskImage before = oneFile();
    std::vector<DiskOp> ops(1);
    ops[0].kind = DiskOp::Kind::Create;
    ops[0].file = kNew;
    ops[0].entry = {kDir, "F.tmp"};
    ops.push_back(write(kNew, 0, QByteArray(kSectorSize, 'n')));
    ops.push_back(flush(DiskOp::Kind::FileFlush, kNew));
    DiskOp rename;
    rename.kind = DiskOp::Kind::Rename;
    rename.file = kNew;
    rename.from = {kDir, "F.tmp"};
    rename.entry = {kDir, "F"};
    ops.push_back(rename);
    ops.push_back(flush(DiskOp::Kind::DirFlush, kDir));
    const auto seen = sectorsByPoint(before, ops);
    // The rename is the fourth operation. Undone, F is still the old two-sector file; kept, it is
    // the new one, whose "n" is certain because its flush came before the rename.
    EXPECT_EQ(seen.at(4), (std::set<QByteArray>{"oo", "n"}));
    EXPECT_EQ(seen.at(5), (std::set<QByteArray>{"n"}));
    EXPECT_EQ(applyAll(before, ops).fileAt("/board/F")->at(0), 'n');
}

} // namespace
