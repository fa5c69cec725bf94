// The road's edges forgive: trucks driven with --hold into the barrier of the first bend of the
// mountains' first level, at three speeds and three angles, stay on their wheels and drive on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/process.h"

namespace rr {
namespace {

using nlohmann::json;
using test::RunGameBinary;
using test::TempDir;

struct Sample {
  double t = 0;
  double x = 0, z = 0;
  double heading = 0, speed = 0, upright = 1;
};

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

// The player's truck every quarter second from `from` to `to`, in a headless race of the first
// mountain level with the given controls held.
std::vector<Sample> Drive(const std::vector<std::string>& holds, double from, double to) {
  TempDir dir;
  std::vector<std::string> args{"--headless", "--data-dir", dir / "data", "--scene", "2"};
  for (const std::string& hold : holds) args.insert(args.end(), {"--hold", hold});
  for (double t = from; t <= to + 1e-9; t += 0.25)
    args.insert(args.end(), {"--inspect-at", Seconds(t)});
  const auto run = RunGameBinary(args);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<Sample> samples;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const json snapshot = json::parse(line);
    for (const json& o : snapshot["objects"])
      if (o.value("tag", "") == "Player" && o.contains("upright"))
        samples.push_back({snapshot["t"], o["position"][0], o["position"][2], o["heading"],
                           o["speed"], o["upright"]});
  }
  return samples;
}

// The start straight runs along +z and the first bend turns right from z = 120; the player
// starts in the left lane, so driving on straight or steering left meets the bend's outer
// barrier.
TEST(DrivingEdges, TrucksDrivenIntoTheFirstBendsBarrierStayOnTheirWheelsAndDriveOn) {
  constexpr double kGo = 7.6, kBendStart = 112;
  // Throttle let go at these moments (never, for the last): the truck reaches the bend at about
  // 36, 58 and 88 km/h.
  const double releases[] = {10.6, 11.6, 40};
  const double steering[] = {0, 0.35, 0.7};  // seconds of full left lock at the bend
  for (double release : releases) {
    const std::string throttle = "up@" + Seconds(kGo) + "-" + Seconds(release);
    const std::vector<Sample> straight = Drive({throttle}, 9, 22);
    auto bend = std::find_if(straight.begin(), straight.end(),
                             [&](const Sample& s) { return s.z > kBendStart; });
    ASSERT_NE(bend, straight.end()) << "reached the bend, released at " << release;
    const double at = bend->t;
    for (double steer : steering) {
      SCOPED_TRACE("released at " + Seconds(release) + " s, steering left " + Seconds(steer) +
                   " s");
      std::vector<std::string> holds{throttle, "up@" + Seconds(at + 2) + "-" + Seconds(at + 16)};
      if (steer > 0) holds.push_back("left@" + Seconds(at) + "-" + Seconds(at + steer));
      const std::vector<Sample> run = Drive(holds, at, at + 16);
      ASSERT_FALSE(run.empty());
      const Sample& start = run.front();
      double leastUpright = 1, mostTurn = 0;
      for (const Sample& s : run) {
        leastUpright = std::min(leastUpright, s.upright);
        if (s.t <= at + 2) {
          const double turn = std::fmod(start.heading - s.heading + 540, 360) - 180;
          mostTurn = std::max(mostTurn, turn);
        }
      }
      const Sample& end = run.back();
      std::printf(
          "into the barrier at %3.0f km/h, turned %2.0f deg towards it: least upright "
          "%.2f, %3.0f m on after 16 s at %3.0f km/h\n",
          start.speed * 3.6, mostTurn, leastUpright, end.z - start.z, end.speed * 3.6);
      EXPECT_GT(leastUpright, 0.5) << "never on its side or roof";
      EXPECT_GT(end.z, 230) << "past the bend: not stuck at the barrier";
      EXPECT_GT(end.speed, 8) << "driving on";
    }
  }
}

}  // namespace
}  // namespace rr
