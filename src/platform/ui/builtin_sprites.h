#pragma once
// Small pictures the game's own UI uses everywhere, drawn by our code at first use: the coin of
// the wallet and the HUD, the padlock of locked maps, levels and trucks, the on-screen steering
// wheel and the round close button of notes.
#include "platform/ui/texture.h"

namespace rr {

SpriteRef CoinSprite();
SpriteRef LockSprite();
// A wheel seen from the driver's seat: rim, three spokes and the hub, light on transparent.
SpriteRef SteeringWheelSprite();
// A round orange button with a white cross.
SpriteRef CloseSprite();

}  // namespace rr
