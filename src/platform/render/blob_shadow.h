#pragma once
// Blob shadows: a soft dark disc laid on the ground under what casts one. The renderer draws
// what the casters give it each drawn frame and knows nothing of what they are; the vehicle
// package makes the trucks' (platform/vehicle/truck_shadow.cpp).
#include <vector>

#include "platform/services/math.h"

namespace rr {

struct BlobShadow {
  Vector3 point;            // on the ground, where the disc's centre lies
  Vector3 normal{0, 1, 0};  // the ground's, unit length
  float heading = 0;        // degrees about the up axis, as Quaternion::Heading
  float halfWidth = 1.2f;   // across the heading, metres
  float halfLength = 2.4f;  // along the heading, metres
  float strength = 0.55f;   // how dark its centre is, 0..1
};

// A component that casts blob shadows derives from this as well; the renderer asks every live
// one once per drawn frame, after the frame's physics (headless runs never ask).
class BlobShadowCaster {
 public:
  virtual ~BlobShadowCaster() = default;
  // Adds this frame's shadows (none while there is no ground under it).
  virtual void CastBlobShadows(std::vector<BlobShadow>& shadows) = 0;
};

}  // namespace rr
