/*
 * Drives ClProgress through a subclass that logs the texts, positions and cancel states it is
 * handed, then checks how steps divide the range from 0 to 1. A step takes a percentage of the
 * range around it, and positions set inside it are scaled into that share. Ending a step moves to
 * the end of its share, and a progress that was started by a step stops with it. Cancelling, from
 * the display or through a failed step, makes later updates return false until Start is called
 * again.
 */
#include "core/progress.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records what the display is asked to do.
class RecordingProgress : public ClProgress {
 public:
  void SetText(const char* text) override { texts.push_back(text); }
  void GetText(ClString& out) override { out = texts.empty() ? "" : texts.back().c_str(); }
  void OnUpdate() override {
    values.push_back(GetCurrent());
    // The value is stored before the comparison, so cancelAtUpdate counts from 1, and 0 means
    // never cancel. SetCancelled runs inside the update, so the Set call that triggered it already
    // returns false.
    if (cancelAtUpdate && values.size() == cancelAtUpdate) SetCancelled(true);
  }
  void OnEnableCancel(bool enable) override { cancelStates.push_back(enable); }

  std::vector<double> values;
  std::vector<std::string> texts;
  std::vector<bool> cancelStates;
  size_t cancelAtUpdate = 0;
};

}  // namespace

TEST(Progress, AStepOnAnIdleProgressStartsAndStopsIt) {
  RecordingProgress progress;
  EXPECT_EQ(progress.GetCurrent(), 0.0);
  ASSERT_TRUE(progress.BeginStep(50, "Loading"));
  EXPECT_TRUE(progress.IsActive());
  EXPECT_TRUE(progress.Set(50));
  // The step covers 0 to 0.5, and 50 at the default scale of 0.01 is half of that: 0.5 * 0.5 =
  // 0.25.
  EXPECT_DOUBLE_EQ(progress.GetCurrent(), 0.25);
  EXPECT_TRUE(progress.EndStep(true));
  EXPECT_DOUBLE_EQ(progress.GetCurrent(), 0.5);
  EXPECT_FALSE(progress.IsActive());
  EXPECT_EQ(progress.texts, std::vector<std::string>{"Loading"});
}

TEST(Progress, NestedStepsShareTheirParentsRange) {
  RecordingProgress progress;
  ASSERT_TRUE(progress.Start("Export"));
  EXPECT_FALSE(progress.Start("again"));
  // The outer step covers 0 to 0.4 and the inner one half of that, 0 to 0.2, so Add(50) lands on
  // 0.1.
  ASSERT_TRUE(progress.BeginStep(40, nullptr));
  ASSERT_TRUE(progress.BeginStep(50, nullptr));
  EXPECT_TRUE(progress.Add(50));
  EXPECT_DOUBLE_EQ(progress.GetCurrent(), 0.1);
  EXPECT_TRUE(progress.EndStep(true));
  EXPECT_DOUBLE_EQ(progress.GetCurrent(), 0.2);
  EXPECT_TRUE(progress.EndStep(true));
  EXPECT_DOUBLE_EQ(progress.GetCurrent(), 0.4);
  EXPECT_TRUE(progress.IsActive());
  progress.Stop();
  EXPECT_FALSE(progress.IsActive());
}

TEST(Progress, ScaleCountsInTheCallersUnits) {
  RecordingProgress progress;
  progress.BeginStep(100, nullptr);
  progress.SetScale(1.0 / 2000);  // bytes of a 2000-byte file
  progress.Set(500);
  EXPECT_DOUBLE_EQ(progress.GetCurrent(), 0.25);
  progress.EndStep(true);
  EXPECT_FALSE(progress.IsActive());

  // The next task counts in percent again, although the outermost step of
  // the last one had nothing saved to restore.
  ASSERT_TRUE(progress.BeginStep(50, nullptr));
  EXPECT_DOUBLE_EQ(progress.GetScale(), 0.01);
  progress.Set(50);
  EXPECT_DOUBLE_EQ(progress.GetCurrent(), 0.25);
  progress.EndStep(true);
  EXPECT_DOUBLE_EQ(progress.GetCurrent(), 0.5);
}

TEST(Progress, ZeroStepsAreRefusedAndFailedStepsCancel) {
  RecordingProgress progress;
  // A refused step must neither start the progress nor show its text.
  EXPECT_FALSE(progress.BeginStep(0, "nothing"));
  EXPECT_FALSE(progress.BeginStep(-5, nullptr));
  EXPECT_FALSE(progress.IsActive());
  EXPECT_TRUE(progress.texts.empty());
  EXPECT_FALSE(progress.EndStep(true));  // not active

  progress.Start(nullptr);
  progress.BeginStep(50, nullptr);
  EXPECT_FALSE(progress.EndStep(false));
  EXPECT_TRUE(progress.IsCancelled());
  EXPECT_FALSE(progress.Set(10));
  EXPECT_FALSE(progress.Add(10));
  EXPECT_FALSE(progress.Update());
  progress.Stop();
  progress.Start(nullptr);
  EXPECT_FALSE(progress.IsCancelled());
  EXPECT_TRUE(progress.Set(10));
}

TEST(Progress, TheDisplayCancels) {
  RecordingProgress progress;
  progress.cancelAtUpdate = 2;
  progress.Start(nullptr);
  EXPECT_TRUE(progress.Set(10));
  EXPECT_FALSE(progress.Set(20));
  EXPECT_FALSE(progress.EndStep(true));
}

TEST(Progress, DisablingCancelIsIgnoredInDeepSteps) {
  RecordingProgress progress;
  progress.Start(nullptr);
  progress.EnableCancel(false);
  progress.BeginStep(50, nullptr);
  progress.EnableCancel(true);
  progress.BeginStep(50, nullptr);
  progress.EnableCancel(false);  // two states saved: ignored
  EXPECT_EQ(progress.cancelStates, (std::vector<bool>{false, true}));
  progress.Stop();
}

TEST(Progress, TextIsFormatted) {
  RecordingProgress progress;
  progress.SetTextF("%d of %s", 3, "10");
  ClString text;
  progress.GetText(text);
  EXPECT_STREQ(text, "3 of 10");
}

TEST(ProgressSteps, AnExceptionEndsTheOpenStepsAsFailed) {
  RecordingProgress progress;
  progress.Start(nullptr);
  try {
    ClProgressSteps steps(&progress);
    ASSERT_TRUE(steps.Begin(50));
    ASSERT_TRUE(steps.Begin(50));
    // Unwinding destroys steps before the handler runs. The open steps cover 0 to 0.25 and 0 to
    // 0.5, and ending both as failed still moves the position to 0.5.
    throw std::runtime_error("load failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(progress.IsCancelled());
  EXPECT_DOUBLE_EQ(progress.GetCurrent(), 0.5);  // both steps ended
  EXPECT_TRUE(progress.IsActive());              // the caller's own range is left
  // Without a progress object Begin and End report success, so callers need no null check.
  ClProgressSteps none(nullptr);
  EXPECT_TRUE(none.Begin(10));
  EXPECT_TRUE(none.End());
}
