#pragma once
// Where a driving line's points lie on a level's road, and how much room a truck has beside
// each of them: what opponents need to pass, defend and make room without leaving the road,
// clipping an obstacle or missing a ramp.
#include <vector>

#include "content/track/level_data.h"
#include "content/track/track_geometry.h"
#include "platform/vehicle/driving_line.h"

namespace rr {

// Metres kept from the road's edge to a truck's centre, and from an obstacle's side.
inline constexpr float kEdgeRoom = 1.5f, kObstacleRoom = 1.6f;
// The room at a point is the least over the stretch from this far behind it to this far ahead
// (the stretch a move off the line takes).
inline constexpr float kRoomBehind = 6, kRoomAhead = 40;
// No room beside the line from this far before a ramp to this far past its end.
inline constexpr float kRampBefore = 35, kRampAfter = 5;

// One span per point of `line` (level space).
std::vector<DrivingLine::RoadSpan> RoadSpansOf(const level::Line& line, const level::Level& data,
                                               const level::TrackGeometry& track);

}  // namespace rr
