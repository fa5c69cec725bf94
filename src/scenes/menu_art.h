#pragma once
// The menu's small pictures, drawn by our own code: avatars, truck pictures for the unlock
// notice, and the level buttons' backgrounds.
#include <vector>

#include "platform/math.h"
#include "platform/ui/texture.h"

namespace rr {

inline constexpr int kAvatarCount = 6;

// Avatar i (0..kAvatarCount-1): a round face on a coloured badge, each one different.
SpriteRef AvatarSprite(int index);
// A side view of a truck in the given paint.
SpriteRef TruckPictureSprite(Color paint, int index);
// A rounded tile: open levels in warm orange, locked ones in slate with a padlock.
SpriteRef LevelButtonSprite(bool unlocked);

}  // namespace rr
