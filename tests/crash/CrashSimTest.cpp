// A sample of the power-cut crash states of every store operation recovers whole, and the
// simulator finds the states a missing flush leaves torn.
#include "CrashCheck.h"

#include <gtest/gtest.h>

using namespace zarn::crash;

namespace {

CrashCheck sample() {
    CrashCheck check;
    check.sampling.tornPerPoint = 30;
    check.sampling.cutsPerPoint = 8;
    check.recoveryStarts = 4;
    return check;
}

TEST(CrashSimulation, EveryOperationsCrashStatesRecoverWhole) {
    const std::vector<OperationFigures> figures = runCrashCheck(sample());
    ASSERT_EQ(figures.size(), std::size_t(crashOperationNames().size()));
    std::int64_t states = 0;
    for (const OperationFigures& f : figures) {
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_GT(f.states, 5);
        EXPECT_EQ(f.torn, 0) << f.faults.join("\n").toStdString();
        states += f.states;
    }
    EXPECT_GT(states, 2000);
}

// The save's flush of the user file before its journal goes, and the pack's flush of the
// directory after its rename: without either, a power cut leaves files torn that recovery
// cannot mend, and the check says which.
TEST(CrashSimulation, AMissingFlushLeavesTornStatesThatAreFound) {
    struct Case {
        const char* operation;
        FlushDrop drop;
        const char* fault;
    };
    const Case cases[] = {
        {"save, a few records", {FlushDrop::Which::FileFlush, "USER.BBS"},
         "USER.BBS is neither the old nor the new file"},
        {"pack and save", {FlushDrop::Which::DirFlushAfterRename, "USER.BBS"},
         "lastread file 0 is not the old one the user file is (it is the other)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        CrashCheck check = sample();
        check.operations << c.operation;
        check.drop = c.drop;
        const std::vector<OperationFigures> figures = runCrashCheck(check);
        ASSERT_EQ(figures.size(), 1u);
        EXPECT_GT(figures[0].torn, 0);
        EXPECT_TRUE(figures[0].faults.join("\n").contains(c.fault))
            << figures[0].faults.join("\n").toStdString();
    }
}

} // namespace
