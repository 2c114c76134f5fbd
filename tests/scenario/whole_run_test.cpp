// The whole-run harness itself: a run that gets no input ends as exhausted,
// in its own directory, through the normal exit.
#include <gtest/gtest.h>

#include "tests/support/whole_run.h"

namespace {

TEST(WholeRun, ARunWithoutInputEndsAsExhaustedWithItsHooksGivenBack) {
    RunOptions options;
    options.script = "# nothing typed\n";
    options.files = {{"KEEP.TXT", "kept"}};
    const WholeRun run = runWholeProgram(options);
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_TRUE(run.scriptExhausted);
    EXPECT_TRUE(run.timerVectorAsFound);
    EXPECT_TRUE(run.driverRoutineAsFound);
    ASSERT_EQ(run.files.count("KEEP.TXT"), 1u);
    EXPECT_EQ(run.files.at("KEEP.TXT"), "kept");
    EXPECT_FALSE(run.frames.empty());
}

TEST(WholeRun, AScriptThatCannotBeReadStopsTheRun) {
    RunOptions options;
    options.script = "jump 3\n";
    const WholeRun run = runWholeProgram(options);
    EXPECT_EQ(run.exitStatus, 4);
}

} // namespace
