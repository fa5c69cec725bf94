#pragma once
// The menu's small pictures, drawn by our own code: avatars, truck pictures for the unlock
// notice, the map cards' views and the level buttons' backgrounds.
#include <vector>

#include "platform/objects/math.h"
#include "platform/ui/texture.h"

namespace rr {

inline constexpr int kAvatarCount = 6;

// Avatar i (0..kAvatarCount-1): a round face on a coloured badge, each one different.
SpriteRef AvatarSprite(int index);
// A side view of a truck in the given paint.
SpriteRef TruckPictureSprite(Color paint, int index);
// A little view of a map's theme for its card: 0 mountain, 1 castle, 2 stadium, 3 city.
SpriteRef ThemeViewSprite(int theme);
// A rounded tile: open levels in warm orange, locked ones in slate with a padlock.
SpriteRef LevelButtonSprite(bool unlocked);
// A round medal in shades of white, tinted by its image's colour (gold, silver, bronze).
SpriteRef MedalSprite();

}  // namespace rr
