#pragma once
// Small pictures the game's own UI uses everywhere, drawn by our code at first use: the coin of
// the wallet and the HUD, and the padlock of locked maps, levels and trucks.
#include "platform/ui/texture.h"

namespace rr {

SpriteRef CoinSprite();
SpriteRef LockSprite();

}  // namespace rr
