#pragma once
// A level as the level files describe it: plain data, read by level_reader.h and turned into
// meshes, colliders and game objects by the track builder. Distances are metres, angles degrees.
//
// Things on the track are placed by station (metres along the centre line from its first point)
// and offset (metres to the right of the centre line, seen in the driving direction); things off
// the track (the stunt arena's ramps, fireworks launchers on the stands) by a world position and
// heading. Every placement has one form or the other.
#include <string>
#include <vector>

#include "platform/objects/math.h"

namespace rr::level {

struct TrackPoint {
  Vector3 at;        // the centre of the road surface
  float width = 12;  // full road width
  float bank = 0;    // roll of the road about the driving direction; positive lifts the left edge
  bool bridge = false;  // carried on pillars, with railings instead of barriers
};

struct Placement {
  bool onTrack = true;
  float station = 0, offset = 0;  // on the track
  Vector3 at;                     // off the track
  float heading = 0;              // off the track: rotation about the vertical axis
};

struct Ramp {
  Placement place;
  float width = 8, length = 10, height = 2;
  bool bigJump = false;  // a jump worth the slow-motion view
};

// The stunt arena's bigger pieces, each placed off the track at a position and the heading a
// truck drives in to use it:
//   quarter pipe  a wall curving up from the ground to near vertical (radius `height`), with a
//                 deck behind its top;
//   half pipe     two such walls facing each other across a flat `length` wide; the heading
//                 runs along the trough, `width` long;
//   gap jump      a take-off ramp and deck `height` high, a gap of `gap` metres, then a landing
//                 deck and a ramp back down;
//   table         a ramp up, a deck `length` long and a ramp down.
enum class StuntKind { QuarterPipe, HalfPipe, GapJump, Table };

struct StuntPiece {
  StuntKind kind = StuntKind::QuarterPipe;
  Placement place;
  float width = 12;   // across the driving direction (half pipe: along the trough)
  float height = 5;   // pipe radius, deck height
  float length = 10;  // deck length (half pipe: the flat between the walls)
  float gap = 12;     // gap jump only
};

enum class ObstacleKind { Block, Barrel, Rock, Cone };

struct Obstacle {
  ObstacleKind kind = ObstacleKind::Block;
  Placement place;
  Vector3 size{2, 1, 2};
};

struct Coin {
  Placement place;
  float height = 1.2f;  // above the surface
};

struct ViewChanger {
  Placement place;
  float slowMoTime = 1;
  float width = 0;  // across the track; 0: the road's width there
};

// A driving line in level space; a point may carry a speed limit for the stretch after it
// (0: none), such as the take-off speed a jump wants.
struct Line {
  std::vector<Vector3> points;
  std::vector<float> speedLimits;  // as long as points
};

struct Opponent {
  std::string name;
  int truck = 0;  // truck kind, 0..5, as in the garage
  Placement start;
  float skill = 0.8f;       // share of its truck's top speed it uses on straights
  float cornerGrip = 6.5f;  // sideways acceleration it dares in turns, m/s^2
  Line line;
};

// Race times to beat for the medals, in seconds (0: none): gold about what an expert driver
// reaches, bronze about a first-timer's pace.
struct ParTimes {
  float gold = 0, silver = 0, bronze = 0;
};

struct StartPoint {
  Placement place;
};

struct Level {
  std::string name;
  bool closed = false;  // the centre line returns to its first point (the stunt ring)
  std::vector<TrackPoint> track;
  std::vector<StartPoint> starts;  // one for a race; the stunt arena has ten
  Line playerLine;                 // empty: the centre line
  float finishStation = -1;  // -1: 15 m before the end of the centre line; no finish when closed
  std::vector<Ramp> ramps;
  std::vector<Obstacle> obstacles;
  std::vector<StuntPiece> stunts;
  std::vector<Coin> coins;
  std::vector<ViewChanger> viewChangers;
  std::vector<Placement> fireworks;  // launchers around the finish
  std::vector<Opponent> opponents;
  float arenaSize = 0;  // > 0: a fenced flat field of this edge length around the origin
  float sceneryDensity = 1;
  int scenerySeed = 1;
  ParTimes par;
};

// What a theme looks like: colours, sky and light, and which props dress its levels.
enum class PropKind { Rock, Pine, Wall, Tower, Stand, FloodLight, Block, Lamp };

struct PropRule {
  PropKind kind = PropKind::Rock;
  float spacing = 30;     // metres of track per prop on each side, on average
  float minDistance = 4;  // from the road's edge
  float maxDistance = 30;
  float minScale = 0.8f, maxScale = 1.4f;
};

struct Theme {
  std::string name;
  Color road{0.3f, 0.3f, 0.32f, 1};
  Color roadLine{0.95f, 0.95f, 0.9f, 1};
  Color kerbA{0.85f, 0.1f, 0.1f, 1}, kerbB{0.95f, 0.95f, 0.95f, 1};
  Color barrier{0.7f, 0.7f, 0.72f, 1};
  Color ground{0.35f, 0.55f, 0.3f, 1};
  Color ramp{0.85f, 0.55f, 0.15f, 1};
  Color obstacle{0.8f, 0.3f, 0.1f, 1};
  Color coin{1, 0.82f, 0.1f, 1};
  Color propPrimary{0.4f, 0.4f, 0.4f, 1}, propSecondary{0.2f, 0.45f, 0.2f, 1};
  Color sky{0.53f, 0.72f, 0.92f, 1};
  Color fog{0.7f, 0.8f, 0.9f, 1};
  float fogStart = 120, fogEnd = 900;
  Color sun{1, 0.97f, 0.9f, 1};
  float sunIntensity = 1;
  float sunPitch = 50, sunHeading = 30;  // where the light comes from
  Color ambient{0.35f, 0.38f, 0.45f, 1};
  std::vector<PropRule> props;
};

}  // namespace rr::level
