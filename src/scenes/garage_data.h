#pragma once
// The trucks of the garage, in garage order: the names and prices the garage shows, the
// prices and pictures of level selection's truck-unlock notice, and the colour of each truck's
// picture. Truck i races as the template "PlayerTrucks/Player" + i.
#include <array>

#include "platform/objects/math.h"
#include "scenes/game_content.h"

namespace rr {

struct GarageTruck {
  const char* name;
  int price;  // coins; truck 0 is the free starting truck
  Color paint;
};

inline constexpr std::array<GarageTruck, kTruckCount> kGarageTrucks{{
    {"ROOKIE HAULER", 0, {0.95f, 0.62f, 0.10f, 1}},
    {"DUST RUNNER", 3000, {0.80f, 0.25f, 0.20f, 1}},
    {"IRON MULE", 6000, {0.35f, 0.55f, 0.80f, 1}},
    {"GREEN GOLIATH", 9000, {0.30f, 0.70f, 0.35f, 1}},
    {"NIGHT HOWLER", 12000, {0.30f, 0.30f, 0.38f, 1}},
    {"TITAN X", 15000, {0.85f, 0.80f, 0.25f, 1}},
}};

}  // namespace rr
