#pragma once
// The house-ad slots of a scene: a banner slot at the bottom of the screen, a full-screen slot
// with its own close button, and the loader that hands them to the house-ads service.
#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"

namespace rr {

class SelfAdsLoader;

SelfAdsLoader& AddHouseAdSlots(Scene& scene);

}  // namespace rr
