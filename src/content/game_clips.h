#pragma once
// Every sound of the game, synthesised in code: button and pick-up effects, one looping theme
// per screen and track, the end-of-race music and the trucks' own sounds.
//
// For the game the clips are made once per run, one at a time on a worker thread, in the order
// the scenes ask for them (a scene asks for those it plays): GameClipsForRun hands every clip
// out at once, still empty, and each fills in when it is made. A clip a source plays before it
// has been made is made next, and the source starts it from its beginning when it arrives.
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
  ClipRef wallScrapeSound;  // steel grinding along a barrier, looping

  // All fifteen of the catalogue, in the order above.
  std::vector<ClipRef> all() const;
  // The six truck sounds, in the order above.
  std::vector<ClipRef> truck() const;
  // The catalogue's clip with this name (names equal the field names); null if there is none.
  ClipRef Find(std::string_view name) const;
};

// The fireworks at a finish line: a whistle and three bursts (the fireworks' own source plays
// it, outside the catalogue above). One clip for the run, made after what was asked before it.
ClipRef FireworksSound();

// The run's clips, made or still being made (main thread or any other).
const GameClips& GameClipsForRun();
// Queues the clips scene `buildIndex` plays (none for the boot screen), behind those asked for
// before; the fireworks of the race scenes last.
void RequestSceneClips(int buildIndex);
// The run's clips, every one of them made (waits for the worker; tests and tools).
const GameClips& LoadGameClips();
// Synthesises a fresh set every call, on the calling thread.
GameClips BuildGameClips();

}  // namespace rr
