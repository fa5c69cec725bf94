// Work in steps beside the frames: on a thread of its own, or one step per slice between frames
// as the browser build without threads does it.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/work_beside.h"

namespace rr {
namespace {

// Runs slices until Run reports that none is queued. Run does the work inside the loop condition,
// so the loop body stays empty.
void DrainSlices() {
  while (BetweenFrames::Run(1e9)) {
  }
}

class WorkInStepsTest : public ::testing::Test {
 protected:
  // The slice queue is static and outlives a test, so it is drained at both ends. A slice left
  // over would otherwise run inside the next test.
  void SetUp() override { DrainSlices(); }
  void TearDown() override { DrainSlices(); }
  // Each step appends its own index, so `done` shows both which steps ran and in what order. The
  // steps write into the fixture, so they must not run after it is gone.
  WorkSteps Steps(int n) {
    WorkSteps steps;
    for (int i = 0; i < n; ++i) steps.push_back([this, i] { done.push_back(i); });
    return steps;
  }
  std::vector<int> done;
};

TEST_F(WorkInStepsTest, InSlicesOneStepRunsPerSliceInOrderAndFinishDoesTheRestAtOnce) {
  WorkInSteps work(Steps(4), WorkInSteps::Where::InSlices);
  EXPECT_TRUE(work.inSlices());
  EXPECT_TRUE(done.empty()) << "nothing is done before the first slice";
  EXPECT_FLOAT_EQ(work.doneFraction(), 0);

  EXPECT_TRUE(BetweenFrames::Run(0)) << "a spent budget still runs one slice";
  EXPECT_EQ(done, (std::vector<int>{0}));
  // One step of four is done, so the fraction is 1 / 4.
  EXPECT_FLOAT_EQ(work.doneFraction(), 0.25f);
  BetweenFrames::Run(0);
  EXPECT_EQ(done, (std::vector<int>{0, 1}));
  EXPECT_FALSE(work.done());

  work.Finish();
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(work.done());
  EXPECT_FLOAT_EQ(work.doneFraction(), 1);
  EXPECT_FALSE(BetweenFrames::Run(1e9)) << "the queued slice finds nothing left";
  EXPECT_EQ(done.size(), 4u);
}

TEST_F(WorkInStepsTest, ABudgetThatHoldsThemAllRunsEverySliceAndTheSlicesAreCounted) {
  // The slice counts are static too. Without the reset, slices run by earlier tests would add to
  // the 2 + 1 = 3 expected below.
  BetweenFrames::ResetTimes();
  WorkInSteps first(Steps(2), WorkInSteps::Where::InSlices);
  WorkInSteps second(Steps(1), WorkInSteps::Where::InSlices);
  EXPECT_FALSE(BetweenFrames::Run(1e9));
  EXPECT_EQ(done, (std::vector<int>{0, 1, 0})) << "first added, first done";
  EXPECT_TRUE(first.done() && second.done());
  EXPECT_EQ(BetweenFrames::SliceTimes().slices, 3);
  EXPECT_GE(BetweenFrames::SliceTimes().longestMs, 0);
}

TEST_F(WorkInStepsTest, AStepThatThrowsStopsTheStepsAfterItAndFinishRethrowsOnce) {
  for (auto where : {WorkInSteps::Where::InSlices, WorkInSteps::Where::OnThread}) {
    done.clear();
    WorkSteps steps = Steps(3);
    // The throwing step goes in second place, so the order is step 0, the throw, step 1, step 2.
    // Only 0 can reach `done`.
    steps.insert(steps.begin() + 1, [] { throw std::runtime_error("no file"); });
    WorkInSteps work(std::move(steps), where);
    DrainSlices();
    // Draining runs the sliced work to its end but does not wait for a thread, so only the sliced
    // case can be checked before Finish.
    if (where == WorkInSteps::Where::InSlices) {
      EXPECT_TRUE(work.done());
    }
    EXPECT_THROW(work.Finish(), std::runtime_error);
    EXPECT_EQ(done, (std::vector<int>{0})) << "the steps after the one that threw are not done";
    EXPECT_NO_THROW(work.Finish()) << "once";
    EXPECT_TRUE(work.done());
  }
}

TEST_F(WorkInStepsTest, WorkDroppedWhileInSlicesDoesNothingMore) {
  {
    WorkInSteps work(Steps(3), WorkInSteps::Where::InSlices);
    BetweenFrames::Run(0);
  }
  DrainSlices();
  EXPECT_EQ(done, (std::vector<int>{0}));
}

TEST_F(WorkInStepsTest, OnAThreadTheStepsRunInOrderOffTheCallerAndFinishWaitsForThem) {
  // The worker fills this list and the test reads it only after Finish has waited for the worker,
  // so it has no lock.
  std::vector<std::thread::id> threads;
  WorkSteps steps;
  for (int i = 0; i < 3; ++i)
    steps.push_back([&, i] {
      // The pause keeps steps outstanding when Finish is called, so a Finish that did not wait
      // would leave the list short.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      threads.push_back(std::this_thread::get_id());
      done.push_back(i);
    });
  WorkInSteps work(std::move(steps), WorkInSteps::Where::OnThread);
  EXPECT_FALSE(work.inSlices());
  EXPECT_TRUE(BetweenFrames::empty()) << "nothing waits for a slice";
  work.Finish();
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2}));
  for (auto id : threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_TRUE(work.done());
  EXPECT_TRUE(WorkInSteps().done()) << "no work is finished work";
}

}  // namespace
}  // namespace rr
