#pragma once
// Every sound of the game, synthesised in code when first asked for: button and pick-up
// effects, one looping theme per screen and track, and the end-of-race music.
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace rr {

struct GameClips {
  // Effects.
  ClipRef clickBtnSound;        // short tick
  ClipRef closeBtnSound;        // lower, falling blip
  ClipRef startBtnSound;        // bright rising chime
  ClipRef countingCoinSound;    // tiny metallic tick, repeated while a total counts up
  ClipRef coinPickUpSound;      // two-note sparkle
  ClipRef newtruckUnlockSound;  // fanfare arpeggio
  ClipRef panelMoveSound;       // whoosh
  // Looping themes.
  ClipRef landingScreenMusic;
  ClipRef castleBGMusic;
  ClipRef cityBGMusic;
  ClipRef stadiumBGMusic;
  ClipRef mountainBGMusic;
  ClipRef openStuntBGMusic;
  // End of a race: looped as long as the results show.
  ClipRef defeatMusic;
  ClipRef victoryMusic;

  // All fifteen, in the order above.
  std::vector<ClipRef> all() const;
  // The clip with this name (names equal the field names); null if there is none.
  ClipRef Find(std::string_view name) const;
};

// The fireworks at a finish line: a whistle and three bursts (the fireworks' own source plays
// it, outside the catalogue above).
ClipRef FireworksSound();

// The game's clips, synthesised on the first call (from any thread) and shared afterwards.
const GameClips& LoadGameClips();
// Synthesises a fresh set every call; LoadGameClips keeps one of these.
GameClips BuildGameClips();

}  // namespace rr
