#pragma once
// How a driver follows its line (LineFollower), and the step off it its racecraft asks for.
namespace rr {

struct FollowerTuning {
  float skill = 1;              // share of the truck's top speed used on straights
  float cornerGrip = 7.5f;      // sideways acceleration it dares in turns, m/s^2
  float brakeDeceleration = 6;  // what it plans to brake with, m/s^2
  float crestSpeed = 24;        // at most this over a crest with no speed limit of its own
  float lookAhead = 5;          // metres ahead of the truck at rest, growing with speed
  bool useNitro = false;        // burns nitro on straights (the built-in driver)
};

// A step off the line and a hold on speed, from an opponent's racecraft: the follower steers
// for the point `offset` metres right of the line (slowing for the bends as they are there) and
// keeps under `speedCap`.
struct LineShift {
  float offset = 0;
  float speedCap = -1;  // metres per second; < 0: none
};

}  // namespace rr
