#pragma once
// The catalogue of the game's sounds and music. Values are fixed.

namespace rr {

enum class ClipName {
  ClickBtnSound = 0,
  CloseBtnSound = 1,
  StartBtnSound = 2,
  CountingCoinSound = 3,
  CoinPickUpSound = 4,
  NewTruckUnlockSound = 5,
  PanelMoveSound = 6,
  LandingScreenMusic = 7,
  CastleBGMusic = 8,
  CityBGMusic = 9,
  StadiumBGMusic = 10,
  MountainBGMusic = 11,
  OpenStuntBGMusic = 12,
  DefeatMusic = 13,
  VictoryMusic = 14,
};

}  // namespace rr
