#pragma once
// Dresses a level's marker objects with what the race needs of them, by name:
//   "Finish"            the finish line: a trigger box across the track with `endpoint`, and a
//                       fireworks trigger just behind it that fires the "FireworksLauncher"s;
//   "Coin"              a spinning coin on a trigger sphere;
//   "CameraViewChanger" the slow-motion top-down view before a jump, a trigger box across the
//                       track;
//   "StartFireworks"    a fireworks show beside the start, set off as the truck leaves.
// Markers carry their position and heading; a marker that already has its component is left
// alone, so a level may be dressed by its builder and then here.
#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"

namespace rr {

struct TrackPropSizes {
  float trackWidth = 12;    // across the track, for the finish and view-changer volumes
  float triggerDepth = 4;   // along the track
  float coinRadius = 1.5f;  // the pick-up reach of a coin
};

void DressLevel(Scene& scene, SceneObject& level, TrackPropSizes sizes);

// The effects the props create: "Effects/CoinPickUp" and "Effects/Firework".
void RegisterEffectTemplates();

}  // namespace rr
