#pragma once
// The trucks of the garage, in garage order: the names and prices the garage shows and the
// prices of level selection's truck-unlock notice. Truck i races as the template
// "PlayerTrucks/Player" + i; its colour (the notice's picture too) is its model's, PaintOf.
#include <array>

#include "scenes/game_content.h"

namespace rr {

struct GarageTruck {
  const char* name;
  int price;  // coins; truck 0 is the free starting truck
};

inline constexpr std::array<GarageTruck, kTruckCount> kGarageTrucks{{
    {"ROOKIE HAULER", 0},
    {"DUST RUNNER", 400},
    {"IRON MULE", 800},
    {"GREEN GOLIATH", 1100},
    {"NIGHT HOWLER", 1400},
    {"TITAN X", 1700},
}};

// The three bars of the garage for truck `kind`, 0..1 each: its top speed, its pull from rest
// and its cornering grip, each placed between the garage's lowest (a fifth of the bar) and
// highest (the full bar), as the trucks' own builds give them.
struct GarageBars {
  float speed = 0, acceleration = 0, handling = 0;
};
GarageBars GarageBarsOf(int kind);

}  // namespace rr
