#pragma once
// A seven-day reward calendar: one reward a calendar day, day 1 to day 7 and round again; a
// missed day starts the week over. Claiming shows the reward pop-up ("RewardedIn" on its
// animator) and adds the day's stars to the calendar's own tally. The calendar keeps its state
// in the preference store under keys of its own (prefix "DailyReward") and touches nothing
// else; the window and the pop-up are scene objects it is given.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/scene_object.h"
#include "platform/ui/widgets.h"

namespace rr {

class DailyRewardCalendar : public Component {
 public:
  static constexpr int kDays = 7;
  static constexpr const char* kDayKey = "DailyRewardDay";              // next day, 0..6
  static constexpr const char* kLastClaimKey = "DailyRewardLastClaim";  // local day number
  static constexpr const char* kTallyKey = "DailyRewardTally";          // stars collected

  // Scene data.
  std::array<int, kDays> rewards{1, 1, 2, 2, 3, 3, 5};
  bool keepOpen = false;  // the window stays up after the pop-up closes
  Ref<SceneObject> window;
  Ref<SceneObject> rewardPopup;
  Ref<Animator> rewardPopupAnimator;
  Ref<Text> rewardPopupText;
  std::vector<Ref<Text>> dayTexts;
  std::vector<Ref<SceneObject>> dayClaimedMarks;
  std::vector<Ref<Image>> dayImages;
  Ref<Button> claimButton;
  Ref<Text> timerText;
  Ref<Text> tallyText;

  // Today's reward is waiting.
  bool CanClaim() const;
  // The day (0..6) whose reward is next.
  int NextDay() const;
  int Tally() const;
  // Claims today's reward: returns false, changing nothing, when it was claimed already.
  bool Claim();
  void Refresh();

  void OnActivate() override;
  void OnFrame() override;
  void Inspect(Readout& out) const override;

  // The local clock, seconds since the epoch in local time (tests replace it; empty restores
  // the system clock).
  static void SetClock(std::function<std::int64_t()> localSeconds);
  static std::int64_t Today();

 private:
  double refreshedAt_ = -1;
};

}  // namespace rr
