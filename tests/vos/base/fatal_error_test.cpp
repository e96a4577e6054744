// Whether the run failed, which every way out of the process reads for its exit code.
#include "vos/base/fatal_error.h"

#include <gtest/gtest.h>

#include "vos/base/title_close.h"

namespace {

// A start-up refused with a box is a failed run however the process then ends: the quick exit after a second
// signal while the box shows (its close never ran) ends with 1 too, not with the 0 of a run that went well.
TEST(FatalErrorTest, ARefusedStartUpIsAFailedRunWhateverEndsTheProcess) {
  vos::ResetFatalErrorForTesting();
  ASSERT_EQ(vos::ExitCodeForUnfinishedClose(), 0);
  vos::NoteStartRefused();
  EXPECT_TRUE(vos::StartRefused());
  EXPECT_TRUE(vos::FatalErrorNoted());
  EXPECT_EQ(vos::ExitCodeFor(0), 1);
  EXPECT_EQ(vos::ExitCodeForUnfinishedClose(), 1);
  vos::ResetFatalErrorForTesting();
}

}  // namespace
