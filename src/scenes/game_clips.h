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

  // The trucks' own sounds: each truck's sources play them, outside the catalogue. The loops
  // are recorded at idle and pitched up with the engine's speed.
  ClipRef engineSound;      // diesel idle: the firing pulses of six cylinders, looping
  ClipRef engineLoadSound;  // the same engine pulling hard: rasp and turbo hiss, looping
  ClipRef tyreSquealSound;  // rubber sliding on tarmac, looping
  ClipRef impactSound;      // a heavy thump: landings and hits
  ClipRef nitroSound;       // the burner's whoosh, looping

  // All fifteen of the catalogue, in the order above.
  std::vector<ClipRef> all() const;
  // The five truck sounds, in the order above.
  std::vector<ClipRef> truck() const;
  // The catalogue's clip with this name (names equal the field names); null if there is none.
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
