#include "platform/daily_reward/daily_reward_calendar.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "platform/internal/facility_state.h"
#include "platform/objects/readout.h"
#include "platform/prefs/prefs.h"
#include "platform/services/time.h"
#include "platform/ui/back_popups.h"

namespace rr {
namespace {

struct ClockState {
  std::function<std::int64_t()> localSeconds;  // empty: the system's local clock
};

std::int64_t SystemLocalSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Adding the zone offset makes the division into days change at local midnight instead of UTC
  // midnight.
  return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

std::int64_t Now() {
  const auto& clock = internal::StateOf<ClockState>().localSeconds;
  return clock ? clock() : SystemLocalSeconds();
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // C++ division truncates toward zero, so a negative inexact quotient needs one less: -1 / 86400
  // gives day -1, not 0.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kNeverClaimed = -1;

}  // namespace

void DailyRewardCalendar::SetClock(std::function<std::int64_t()> localSeconds) {
  internal::StateOf<ClockState>().localSeconds = std::move(localSeconds);
}

std::int64_t DailyRewardCalendar::Today() {
  return FloorDiv(Now(), kSecondsPerDay);
}

bool DailyRewardCalendar::CanClaim() const {
  // Once a day, on a day after the last claim: a clock set back to before it claims nothing
  // until that day has passed again.
  return Today() > Prefs::ReadInt(kLastClaimKey, kNeverClaimed);
}

int DailyRewardCalendar::NextDay() const {
  const int last = Prefs::ReadInt(kLastClaimKey, kNeverClaimed);
  const auto today = Today();
  // A day without a claim in between starts the week over.
  if (last == kNeverClaimed || today > static_cast<std::int64_t>(last) + 1) return 0;
  const int day = Prefs::ReadInt(kDayKey, 0);
  return day >= 0 && day < kDays ? day : 0;
}

int DailyRewardCalendar::Tally() const {
  return Prefs::ReadInt(kTallyKey, 0);
}

bool DailyRewardCalendar::Claim() {
  if (!CanClaim()) return false;
  const int day = NextDay();
  const int reward = rewards[static_cast<std::size_t>(day)];
  PrefsBatch batch;  // the tally, the day and the claim's date together
  Prefs::WriteInt(kTallyKey, Tally() + reward);
  Prefs::WriteInt(kDayKey, (day + 1) % kDays);
  Prefs::WriteInt(kLastClaimKey, static_cast<int>(Today()));
  if (rewardPopupText) rewardPopupText->SetText("+" + std::to_string(reward) + " STARS");
  if (rewardPopup) {
    rewardPopup->SetActive(true);
    Ref<SceneObject> popup = rewardPopup;
    BackPopups::Opened(
        *this, [popup] { return popup && popup->ActiveFlag(); },
        [popup] {
          if (popup) popup->SetActive(false);
        });
  }
  if (rewardPopupAnimator) rewardPopupAnimator->Play("RewardedIn");
  Refresh();
  return true;
}

void DailyRewardCalendar::Refresh() {
  const bool claimable = CanClaim();
  // Days already claimed in this week: the ones before the next day, or the whole week when
  // today's claim finished it.
  int claimed = NextDay();
  if (!claimable && claimed == 0 && Prefs::Contains(kLastClaimKey)) claimed = kDays;
  for (int d = 0; d < kDays; ++d) {
    const auto i = static_cast<std::size_t>(d);
    if (i < dayTexts.size() && dayTexts[i])
      dayTexts[i]->SetText("DAY " + std::to_string(d + 1) + "\n" + std::to_string(rewards[i]) +
                           " \u2605");
    if (i < dayClaimedMarks.size() && dayClaimedMarks[i])
      dayClaimedMarks[i]->SetActive(d < claimed);
    if (i < dayImages.size() && dayImages[i]) {
      const bool isToday = claimable && d == claimed;
      dayImages[i]->color = isToday       ? Color{1, 0.8f, 0.2f, 1}
                            : d < claimed ? Color{0.45f, 0.5f, 0.55f, 1}
                                          : Color{0.2f, 0.3f, 0.45f, 1};
    }
  }
  if (claimButton) claimButton->interactable = claimable;
  if (tallyText) tallyText->SetText(std::to_string(Tally()) + " STARS");
  if (timerText) {
    if (claimable) {
      timerText->SetText("TODAY'S REWARD IS READY");
    } else {
      const std::int64_t left = (Today() + 1) * kSecondsPerDay - Now();
      char buffer[48];
      std::snprintf(buffer, sizeof buffer, "NEXT REWARD IN %02d:%02d:%02d",
                    static_cast<int>(left / 3600), static_cast<int>(left / 60 % 60),
                    static_cast<int>(left % 60));
      timerText->SetText(buffer);
    }
  }
  refreshedAt_ = Time::SecondsSinceLaunch();
}

void DailyRewardCalendar::OnActivate() {
  Refresh();
  // The window is this component's object unless the scene gave another.
  Ref<SceneObject> shown = window ? window : Ref<SceneObject>(&sceneObject());
  // Lets the check below stop reporting the window as open once this component is no longer live,
  // even if the window object remains.
  Ref<DailyRewardCalendar> self = this;
  BackPopups::Opened(
      *this, [self, shown] { return self && self->IsLive() && shown && shown->IsActive(); },
      [shown] {
        if (shown) shown->SetActive(false);
      });
}

void DailyRewardCalendar::OnFrame() {
  // The countdown ticks once a second of real time.
  if (Time::SecondsSinceLaunch() - refreshedAt_ >= 1.0) Refresh();
}

void DailyRewardCalendar::Inspect(Readout& out) const {
  Readout& calendar = out.Child("calendar");
  // Shown counting from 1, like the day labels, while the saved index counts from 0.
  calendar.Set("nextDay", static_cast<double>(NextDay() + 1));
  calendar.Set("claimable", CanClaim());
  calendar.Set("tally", static_cast<double>(Tally()));
}

}  // namespace rr
