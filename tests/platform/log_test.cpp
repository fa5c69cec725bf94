// The platform log.
#include "platform/services/log.h"

#include <gtest/gtest.h>

namespace rr {
namespace {

// Checks that a text goes to stderr unformatted with one newline added, or into the innermost
// living LogCapture instead.
TEST(EngineLog, WritesEachTextAsOneLineExactlyAsGiven) {
  testing::internal::CaptureStderr();
  Log("Race 3 started: 4 trucks");
  Log("100% done, %s %d left as they are");
  Log("");
  // The empty text still makes a line, hence the two newlines at the end.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Race 3 started: 4 trucks\n100% done, %s %d left as they are\n\n");
}

TEST(EngineLog, ACaptureCollectsLinesWhileItLivesAndThenGivesTheLogBack) {
  testing::internal::CaptureStderr();
  {
    LogCapture outer;
    Log("one");
    {
      LogCapture inner;
      Log("two");
      EXPECT_EQ(inner.lines(), std::vector<std::string>{"two"});
      EXPECT_TRUE(inner.Contains("two"));
      // Contains compares whole lines, so part of one is no match.
      EXPECT_FALSE(inner.Contains("tw"));
    }
    Log("three");
    // The outer capture never sees "two".
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"one", "three"}));
  }
  Log("four");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "four\n");
}

}  // namespace
}  // namespace rr
