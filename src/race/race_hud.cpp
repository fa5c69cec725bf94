#include "race/race_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/engine.h"
#include "platform/objects/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/time.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/endpoint.h"
#include "race/game_manager.h"

namespace rr {
namespace {

float RaceClock(const GameManager& race) {
  return static_cast<float>(race.minuteCount) * 60 + race.secondsCount;
}

void Show(SceneObject* object, bool shown) {
  if (object && object->ActiveFlag() != shown) object->SetActive(shown);
}
void Show(Component* widget, bool shown) {
  if (widget) Show(&widget->sceneObject(), shown);
}

}  // namespace

std::string PlaceName(int place) {
  const int lastTwo = place % 100;
  const char* suffix = "TH";
  if (lastTwo < 11 || lastTwo > 13) {
    if (place % 10 == 1) suffix = "ST";
    if (place % 10 == 2) suffix = "ND";
    if (place % 10 == 3) suffix = "RD";
  }
  return std::to_string(place) + suffix;
}

// The race's trucks (the player's first), its line and where its finish lies on the line. The
// trucks are in place once the race controller has placed the player's, before the panel shows.
void RaceHud::FindRace() {
  found_ = true;
  trucks_.clear();
  line_ = nullptr;
  for (VehicleController* vehicle : FindAll<VehicleController>()) {
    Truck truck{vehicle};
    if (vehicle->sceneObject().HasTag("Player"))
      trucks_.insert(trucks_.begin(), truck);
    else
      trucks_.push_back(truck);
  }
  if (trucks_.empty() || !trucks_.front().vehicle->sceneObject().HasTag("Player")) {
    trucks_.clear();  // no player's truck: nothing to show
    return;
  }
  for (DrivingLine* line : FindAll<DrivingLine>())
    if (line->forPlayer && line->Valid()) line_ = line;
  const DrivingLine* line = line_.get();
  if (!line) return;
  finishDistance_ = line->length();
  if (const endpoint* finish = FindFirst<endpoint>())
    finishDistance_ = line->Locate(finish->transform().position()).distance;
}

float RaceHud::DistanceOf(Truck& truck, const DrivingLine& line) {
  if (const VehicleController* vehicle = truck.vehicle.get()) {
    const Vector3 at = vehicle->transform().position();
    DrivingLine::Place p = line.Locate(at, truck.hint);
    // Far from where the hint looked: the truck was put somewhere else (a reset); look anew.
    if (p.offset > kLostOffset) p = line.Locate(at);
    truck.hint = p.segment;
    truck.distance = p.distance;
  }
  return truck.distance;
}

void RaceHud::OnActivate() {
  if (!found_) FindRace();
  if (!started_) {  // the first showing is the start of the race
    started_ = true;
    goClock_ = 0;
  }
  wrongWay_ = 0;
  fresh_ = true;
  OnFrame();
}

void RaceHud::OnDeactivate() {
  if (const GameManager* race = FindFirst<GameManager>()) finishClock_ = RaceClock(*race);
}

void RaceHud::OnFrame() {
  const float dt = Time::FrameSeconds();
  goClock_ += dt;
  Show(goNotice.get(), started_ && goClock_ < goSeconds);

  const VehicleController* player = trucks_.empty() ? nullptr : trucks_.front().vehicle.get();
  if (Image* fade = resetFade.get()) {
    fade->color.a = player ? player->ResetFade() : 0;
    if (const bool dark = fade->color.a > 0.005f; fade->enabled() != dark) fade->SetEnabled(dark);
  }
  const int kmh = player ? static_cast<int>(std::lround(std::fabs(player->speed()) * 3.6f)) : 0;
  if (Text* speed = SpeedText.get(); speed && (kmh != shownSpeed_ || speed->text().empty())) {
    shownSpeed_ = kmh;
    speed->SetText(std::to_string(kmh) + " km/h");
  }

  const DrivingLine* line = line_.get();
  const bool onTrack = player && line;
  Show(PositionText.get(), onTrack);
  Show(ProgressBar.get(), onTrack);
  if (!onTrack) {
    Show(WrongWayNotice.get(), false);
    return;
  }
  // Where everyone is along the track changes slowly on screen: a tenth of a second is soon
  // enough, and it keeps the frame cheap.
  standingsClock_ += dt;
  if (standingsClock_ < kStandingsInterval && !fresh_) return;
  const float elapsed = fresh_ ? 0 : standingsClock_;
  standingsClock_ = 0;
  fresh_ = false;
  UpdateStandings(*line, *player, elapsed);
}

void RaceHud::UpdateStandings(const DrivingLine& line, const VehicleController& player,
                              float elapsed) {
  const float mine = DistanceOf(trucks_.front(), line);
  place_ = 1;
  for (std::size_t i = 1; i < trucks_.size(); ++i)
    if (DistanceOf(trucks_[i], line) > mine) ++place_;
  if (Text* position = PositionText.get())
    position->SetText(std::to_string(place_) + "/" + std::to_string(trucks_.size()));

  const float toFinish = std::max(finishDistance_, 1.0f);
  if (Image* bar = ProgressBar.get()) bar->SetFillAmount(mine / toFinish);
  for (std::size_t i = 0; i < progressMarkers.size(); ++i) {
    Image* marker = progressMarkers[i].get();
    if (!marker) continue;
    const bool used = i < trucks_.size();
    if (marker->sceneObject().ActiveFlag() != used) marker->sceneObject().SetActive(used);
    if (!used) continue;
    if (auto* rect = marker->sceneObject().Get<UiBox>())
      rect->offset.x = std::clamp(trucks_[i].distance / toFinish, 0.0f, 1.0f) * progressWidth -
                       progressWidth / 2;
  }

  // Against the track: moving back along the line, faster than a shunt.
  const RigidBody* body = player.body();
  const Vector3 velocity = body ? body->velocity() : Vector3{};
  wrongWay_ = Dot(velocity, line.DirectionAt(mine)) < -2 ? wrongWay_ + elapsed : 0;
  Show(WrongWayNotice.get(), wrongWay_ >= kWrongWaySeconds);
}

void RaceSummary::OnActivate() {
  const RaceHud* shown = hud.get();
  if (!shown) return;
  // Whoever else got there first, a player who did not win is behind them.
  const int place = won ? 1 : std::max(shown->place(), 2);
  if (Text* text = placeText.get())
    text->SetText(PlaceName(place) + " OF " + std::to_string(std::max(shown->truckCount(), place)));
  if (Text* text = timeText.get()) text->SetText("RACE TIME " + RaceTimeText(shown->finishClock()));
}

void StartCountdownDisplay::OnActivate() {
  clock_ = 0;
  OnFrame();
}

void StartCountdownDisplay::OnFrame() {
  clock_ += Time::FrameSeconds();
  const float left = handOverAfter - clock_;
  const bool counting = left <= 3 && left > 0;
  Show(readyText.get(), !counting);
  Show(countText.get(), counting);
  Text* count = countText.get();
  if (!count || !counting) return;
  const int second = static_cast<int>(std::ceil(left));
  const float into = static_cast<float>(second) - left;  // 0 as the number appears, to 1
  count->SetText(std::to_string(second));
  // Each number drops in large and settles, then fades just before the next.
  count->fontSize = countFontSize * (1 + 0.6f * std::max(0.0f, 1 - into * 4));
  count->color.a = into > 0.8f ? (1 - into) * 5 : 1;
}

}  // namespace rr
