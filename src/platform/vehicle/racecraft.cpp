#include "platform/vehicle/racecraft.h"

#include <algorithm>
#include <cmath>

#include "platform/services/math.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/traffic.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {
namespace {

// Metres of air kept between two bodies side by side: while passing, and at the least.
constexpr float kPassingRoom = 0.7f, kSideRoom = 0.3f;
// A truck this much slower than its line allows (or slower than kStopped) is worth passing.
constexpr float kSlowerBy = 0.8f, kStopped = 4;
// What it plans to brake with behind a truck, m/s^2 (a truck's brakes give more).
constexpr float kFollowBraking = 5;
// A bend worth covering: a heading change of at least this per metre (an 80 m radius).
constexpr float kDefendedBend = 1.0f / 80;
constexpr float kDefendStep = 1.2f;     // metres towards the inside, at most
constexpr float kDefendAtLeast = 1.5f;  // seconds a defence is held
constexpr float kLookBehind = 60, kLookAhead = 100;
constexpr float kSettle = 1;         // seconds back in its lane before a defence
constexpr float kCommitSeconds = 2;  // a pass keeps to its side this long at least
constexpr float kWidestPass = 4.5f;  // metres across the road a pass moves at most
// A truck moving across the road claims the road it will cover this many seconds on.
constexpr float kClaimSeconds = 0.8f, kWidestClaim = 1.5f;
// Held back this long behind a truck, it passes by the truck's body alone (not the road it is
// moving into) with less room: a truck bouncing from barrier to barrier is got past.
constexpr float kBoldAfter = 1.5f, kBoldRoom = 0.4f;

}  // namespace

void Racecraft::Look(const TruckOnRoad& self, const VehicleController& me) {
  at_ = self.place.offset;
  lane_ = self.place.lineOffset;
  here_ = lane_ + offset_;
  left_ = std::max(self.place.left, 0.0f);
  right_ = std::max(self.place.right, 0.0f);
  half_ = self.halfAcross;
  halfAlong_ = self.halfAlong;
  speed_ = std::max(self.speed, 0.0f);
  count_ = 0;
  bool player = false;
  for (const Ref<VehicleController>& ref : Traffic::Trucks()) {
    const VehicleController* truck = ref.get();
    if (!truck || truck == &me) continue;
    const TruckOnRoad& road = truck->onRoad();
    if (!road.place.known) continue;
    const float gap = road.place.station - self.place.station;
    if (truck->driver == VehicleController::Driver::Player && !player) {
      player = true;
      behindPlayer_ = gap;
    }
    if (gap < -kLookBehind || gap > kLookAhead || count_ == kMaxOthers) continue;
    // The road it covers across, and the road it is moving into over the next moments.
    const float drift = std::clamp(road.drift * kClaimSeconds, -kWidestClaim, kWidestClaim);
    const float aim = road.aim == road.aim ? road.aim - road.place.offset : 0;
    others_[count_++] = {gap,
                         std::fabs(gap) - halfAlong_ - road.halfAlong,
                         road.place.offset,
                         road.halfAcross,
                         road.place.offset - road.halfAcross + std::min({drift, aim, 0.0f}),
                         road.place.offset + road.halfAcross + std::max({drift, aim, 0.0f}),
                         road.speed};
  }
  if (!player) behindPlayer_ = 0;
}

// The nearest truck ahead within `reach` (metres clear of it) that covers some of the road
// between `from` and `to` (offsets this truck's centre moves between).
const Racecraft::Other* Racecraft::Ahead(float from, float to, float reach) const {
  const Other* nearest = nullptr;
  for (int i = 0; i < count_; ++i) {
    const Other& o = others_[i];
    if (o.gap <= 0 || o.clear > reach) continue;
    if (o.right + kSideRoom <= from - half_ || o.left - kSideRoom >= to + half_) continue;
    if (!nearest || o.clear < nearest->clear) nearest = &o;
  }
  return nearest;
}

// Whether the road between offsets `from` and `to` is free of every truck (but `except`) from
// `behind` metres clear behind to `ahead` metres clear ahead. A truck ahead that pulls away
// from further than a few metres is no matter.
bool Racecraft::Free(float from, float to, float behind, float ahead, const Other* except,
                     float room) const {
  for (int i = 0; i < count_; ++i) {
    const Other& o = others_[i];
    if (&o == except) continue;
    if (o.clear > (o.gap < 0 ? behind : ahead)) continue;
    if (o.gap > 0 && o.clear > 4 && o.speed > std::max(speed_, lineSpeed_) + 1) continue;
    if (o.right + room <= from - half_ || o.left - room >= to + half_) continue;
    return false;
  }
  return true;
}

// A side of the truck ahead with road enough and nobody on it over the stretch of the pass;
// the smaller step across is taken, and a side once taken is kept unless it closes.
bool Racecraft::TryPass(const Other& blocker, float lineSpeed) {
  const bool bold = stuckBehind_ > kBoldAfter;
  const float need = half_ + (bold ? kBoldRoom : kPassingRoom);
  const float stretch = blocker.clear + 10 + 1.5f * std::max(lineSpeed - blocker.speed, 0.0f);
  float best = 1e9f, step = 0;
  int side = 0;
  // A pass under way keeps to its side for a while (no weaving from side to side).
  const bool committed = plan_ == Plan::Pass && side_ != 0 && planClock_ < kCommitSeconds;
  for (const int s : {-1, 1}) {
    if (committed && s != side_) continue;
    const float edge = bold ? blocker.offset + static_cast<float>(s) * blocker.halfAcross
                            : (s < 0 ? blocker.left : blocker.right);
    const float x = edge + static_cast<float>(s) * need;
    const float shift = x - lane_;
    if (shift < -left_ || shift > right_ || std::fabs(x - here_) > kWidestPass) continue;
    if (!Free(std::min(here_, x), std::max(here_, x), halfAlong_ + 3, stretch, &blocker)) continue;
    const float cost = std::fabs(x - here_) + (plan_ == Plan::Pass && s != side_ ? 2.0f : 0.0f);
    if (cost < best) {
      best = cost;
      side = s;
      step = shift;
    }
  }
  if (side == 0) return false;
  side_ = side;
  target_ = step;
  return true;
}

// Before a bend, against a truck closing from straight behind: one move to the inside.
bool Racecraft::TryDefend(const DrivingLine& line, Along along, float reach) {
  const float progress = along.distance;
  const Other* attacker = nullptr;
  for (int i = 0; i < count_; ++i) {
    const Other& o = others_[i];
    if (o.gap >= 0 || o.clear < 0.5f || o.clear > 22) continue;
    if (std::fabs(o.offset - here_) > half_ + o.halfAcross + 2.5f) continue;  // not in its way
    if (o.speed > speed_ + 0.3f || o.clear < 8)
      if (!attacker || o.clear < attacker->clear) attacker = &o;
  }
  float turn = 0;
  const bool defending = plan_ == Plan::Defend;
  // A defence looks at the bend it covers until it is through it; a new one at the next bend.
  line.ForEachStretch(
      progress + (defending ? -10.0f : 15.0f), progress + (defending ? 40 : 80),
      [&](const DrivingLine::Stretch& s) {
        if (std::fabs(s.turn) > std::fabs(turn)) turn = s.turn;
      },
      along.segment);
  if (defending) {
    const bool through = std::fabs(turn) < kDefendedBend || (turn > 0 ? 1 : -1) != side_;
    if (planClock_ < kDefendAtLeast || (attacker && !through)) {
      target_ = std::clamp(target_, -left_, right_);
      return true;
    }
    return false;
  }
  if (!attacker || std::fabs(turn) < kDefendedBend) return false;
  const int s = turn > 0 ? 1 : -1;
  const float room = s > 0 ? right_ : left_;
  if (room < 0.4f) return false;
  const float x = lane_ + static_cast<float>(s) * std::min(kDefendStep, room);
  // Never closes the door on a truck already on the inside, beside it or just behind.
  for (int i = 0; i < count_; ++i) {
    const Other& o = others_[i];
    if (o.gap < 0 && o.clear > 12) continue;
    if (o.gap > 0 && o.clear > 1) continue;
    if ((o.offset - here_) * static_cast<float>(s) <= 0) continue;
    if (o.right + kPassingRoom > x - half_ && o.left - kPassingRoom < x + half_) return false;
  }
  if (!Free(std::min(here_, x), std::max(here_, x), 0, reach, nullptr)) return false;
  side_ = s;
  target_ = x - lane_;
  return true;
}

// A truck beside it pressing in: room made on the other side, where there is road and nobody.
bool Racecraft::TryMakeRoom() {
  for (int i = 0; i < count_; ++i) {
    const Other& o = others_[i];
    if (o.clear > 0.5f) continue;
    const float between = std::fabs(o.offset - at_) - o.halfAcross - half_;
    if (between > kSideRoom) continue;
    const float s = at_ >= o.offset ? 1.0f : -1.0f;
    const float x = o.offset + s * (o.halfAcross + half_ + kPassingRoom);
    const float shift = std::clamp(x - lane_, -left_, right_);
    if ((shift - (at_ - lane_)) * s < 0.05f) return false;  // no road that way
    if (!Free(std::min(at_, lane_ + shift), std::max(at_, lane_ + shift), 2, 2, &o)) return false;
    target_ = shift;
    return true;
  }
  return false;
}

// The speed it can have and still stop behind a truck in its path, keeping a gap that grows
// with its speed.
float Racecraft::FollowCap(const Other& ahead) const {
  const float theirs = std::max(ahead.speed, 0.0f);
  const float gap = 2 + 0.3f * speed_;
  const float closing = theirs + 0.6f * (ahead.clear - gap);
  const float stopping =
      std::sqrt(theirs * theirs + 2 * kFollowBraking * std::max(ahead.clear - 1, 0.0f));
  return std::max(std::min(closing, stopping), 0.0f);
}

// Across the road at a pace that grows with speed; a step that would bring it nearer than the
// side room to a truck beside it waits.
void Racecraft::Steer(float dt) {
  const float rate = 1.5f + 0.05f * speed_;
  const float next = MoveTowards(offset_, target_, rate * dt);
  const float move = next - offset_;
  if (move == 0) return;
  const float after = here_ + move;
  for (int i = 0; i < count_; ++i) {
    const Other& o = others_[i];
    if (o.clear > 1) continue;
    if ((o.offset - at_) * move <= 0) continue;  // on the side it moves away from
    if (move > 0 ? after + half_ + kSideRoom > o.left : after - half_ - kSideRoom < o.right) return;
  }
  offset_ = next;
  here_ = after;
}

LineShift Racecraft::Decide(const VehicleController& me, const DrivingLine& line, Along along,
                            float lineSpeed, float dt) {
  LineShift out;
  planClock_ += dt;
  const TruckOnRoad& self = me.onRoad();
  if (!self.place.known || !me.canControl) {
    plan_ = Plan::Lane;
    side_ = 0;
    target_ = 0;
    offset_ = MoveTowards(offset_, 0.0f, 2 * dt);
    out.offset = offset_;
    behindPlayer_ = 0;
    last_ = out;
    return out;
  }
  // Every other step it looks round and plans again; between, it keeps to the last plan.
  if ((tick_++ & 1) != 0) {
    if (!holding_) Steer(dt);
    last_.offset = offset_;
    return last_;
  }
  Look(self, me);
  const Plan before = plan_;
  lineSpeed_ = lineSpeed;
  const float reach = 8 + 2.2f * speed_;
  // The truck in its way from where it is now (a truck in the way of a move it is making is
  // the move's concern: it waits, and the speed cap below keeps it off that truck).
  const Other* blocker = Ahead(here_, here_, reach);
  if (blocker && (blocker->speed < lineSpeed - kSlowerBy || blocker->speed < kStopped)) {
    plan_ = TryPass(*blocker, lineSpeed) ? Plan::Pass : Plan::HoldBack;
  } else if (TryMakeRoom()) {
    plan_ = Plan::MakeRoom;
  } else if (!blocker && ((plan_ == Plan::Lane && planClock_ > kSettle) || plan_ == Plan::Defend) &&
             TryDefend(line, along, reach)) {
    plan_ = Plan::Defend;
  } else if (target_ == 0) {
    plan_ = Plan::Lane;
  } else if (Free(std::min(here_, lane_), std::max(here_, lane_), 3 + 0.15f * speed_, reach,
                  nullptr, kSideRoom + 0.3f)) {
    plan_ = Plan::Lane;  // back to its lane: the truck it passed is well behind, none ahead
    target_ = 0;
  }
  if (plan_ != before) planClock_ = 0;
  stuckBehind_ = plan_ == Plan::HoldBack ? stuckBehind_ + 2 * dt
                 : plan_ == Plan::Pass   ? stuckBehind_
                                         : 0;
  if (plan_ == Plan::Lane) side_ = 0;
  target_ = std::clamp(target_, -left_, right_);
  if (HoldAgainstTheSweep(line, along, reach)) {
    out.offset = offset_;
  } else {
    Steer(dt);
  }

  // Never into a truck in its path: where it is and where it is going.
  const float to = lane_ + offset_;
  if (const Other* ahead = Ahead(std::min({at_, here_, to}), std::max({at_, here_, to}), reach))
    out.speedCap = FollowCap(*ahead);
  out.offset = offset_;
  last_ = out;
  return out;
}

// Its line swinging across the road (round an obstacle) into a truck beside it or just behind:
// it keeps its place on the road, as far as the road has room, until the way is clear.
bool Racecraft::HoldAgainstTheSweep(const DrivingLine& line, Along along, float reach) {
  const DrivingLine::RoadPlace ahead =
      line.RoadAt(along.distance + std::max(10.0f, speed_), along.segment);
  const bool sweeping = ahead.known && std::fabs(ahead.lineOffset - lane_) > 0.3f;
  if (sweeping) {
    const float swept = ahead.lineOffset + target_;
    const bool blocked = !Free(std::min(here_, swept), std::max(here_, swept), halfAlong_ + 6,
                               std::min(reach, 10.0f), nullptr);
    if (blocked && !holding_) held_ = here_;
    holding_ = blocked;
  } else {
    holding_ = false;
  }
  if (!holding_) return false;
  offset_ = target_ = std::clamp(held_ - lane_, -left_, right_);
  here_ = lane_ + offset_;
  return true;
}

FollowerTuning Racecraft::CatchUp(const FollowerTuning& base, const VehicleController& me) const {
  FollowerTuning tuned = base;
  const float share =
      std::clamp((behindPlayer_ - kCatchUpFrom) / (kCatchUpFull - kCatchUpFrom), 0.0f, 1.0f);
  if (share <= 0) return tuned;
  const float more = 1 + kCatchUp * share;
  if (base.skill < 1) tuned.skill = std::min(base.skill * more, 1.0f);
  const float grip = me.build.cornerLimit();
  if (base.cornerGrip < grip) tuned.cornerGrip = std::min(base.cornerGrip * more, grip);
  return tuned;
}

}  // namespace rr
