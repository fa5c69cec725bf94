// The game's synthesised clips: complete, well-levelled, loopable where they loop, distinct.
#include "content/game_clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "core/build_indices.h"
#include "platform/audio/audio_mixer.h"

namespace rr {
namespace {

// Measures the game's synthesised clips by their samples: peak, loudness, length, loop seam, pitch
// movement and likeness to one another. The table kClips drives most tests; its member pointers
// pick the same clip out of whichever GameClips set a test holds. LoadGameClips gives a cached,
// finished set, BuildGameClips a fresh one, and GameClipsForRun hands out clips that are filled in
// later by a worker. Samples from that last set may be read only once ready() is true.
enum class Kind { Effect, Loop };

struct Entry {
  // A pointer to member rather than a clip, so one row serves the cached set, fresh builds and the
  // run's set alike.
  ClipRef GameClips::*field;
  const char* name;
  Kind kind;
  double maxSeconds;  // effects: how short they must be to feel right
};

// The rows follow the order of GameClips::all(), and each name must equal the clip's own. A new
// clip needs its row at the matching position, or the first test fails on the count or the order.
const Entry kClips[] = {
    {&GameClips::clickBtnSound, "clickBtnSound", Kind::Effect, 0.1},
    {&GameClips::closeBtnSound, "closeBtnSound", Kind::Effect, 0.5},
    {&GameClips::startBtnSound, "startBtnSound", Kind::Effect, 1.5},
    {&GameClips::countingCoinSound, "countingCoinSound", Kind::Effect, 0.1},
    {&GameClips::coinPickUpSound, "coinPickUpSound", Kind::Effect, 0.6},
    {&GameClips::newtruckUnlockSound, "newtruckUnlockSound", Kind::Effect, 1.5},
    {&GameClips::panelMoveSound, "panelMoveSound", Kind::Effect, 0.6},
    {&GameClips::landingScreenMusic, "landingScreenMusic", Kind::Loop, 8},
    {&GameClips::castleBGMusic, "castleBGMusic", Kind::Loop, 8},
    {&GameClips::cityBGMusic, "cityBGMusic", Kind::Loop, 8},
    {&GameClips::stadiumBGMusic, "stadiumBGMusic", Kind::Loop, 8},
    {&GameClips::mountainBGMusic, "mountainBGMusic", Kind::Loop, 8},
    {&GameClips::openStuntBGMusic, "openStuntBGMusic", Kind::Loop, 8},
    {&GameClips::defeatMusic, "defeatMusic", Kind::Loop, 8},
    {&GameClips::victoryMusic, "victoryMusic", Kind::Loop, 8},
};

// Root mean square over the half-open range from `from` up to `to`; an empty range gives 0 instead
// of dividing by zero. Samples 0.5 and -0.5 give 0.5.
double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Zero crossings per second over a stretch: rises and falls with the pitch of a tone.
double CrossingRate(const std::vector<float>& s, std::size_t from, std::size_t to) {
  // Zero counts as positive, so touching it from above is no crossing. A tone crosses twice a
  // cycle: 441 Hz over 4410 samples gives about 88 crossings, a rate near 880. The range must not
  // be empty.
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
  return n * 44100.0 / static_cast<double>(to - from);
}

TEST(GameClipsTest, EveryClipIsPresentNamedAndLevelled) {
  const GameClips& clips = LoadGameClips();
  ASSERT_EQ(clips.all().size(), std::size(kClips));
  for (std::size_t k = 0; k < std::size(kClips); ++k) {
    const Entry& e = kClips[k];
    SCOPED_TRACE(e.name);
    // The dot in e.field binds before .*, so no brackets are needed here; the arrow binds tighter
    // too, hence the brackets in (clips.*e.field)->samples elsewhere.
    const ClipRef& clip = clips.*e.field;
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, e.name);
    EXPECT_EQ(clips.all()[k], clip);
    EXPECT_EQ(clips.Find(e.name), clip);
    EXPECT_EQ(clip->sampleRate, 44100);
    ASSERT_FALSE(clip->samples.empty());
    float peak = 0;
    for (float s : clip->samples) {
      // Checked before the peak, because std::max keeps its first argument when the second is NaN
      // and the bad sample would go unseen.
      ASSERT_TRUE(std::isfinite(s));
      peak = std::max(peak, std::fabs(s));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GE(peak, 0.5f);  // levelled up, not left faint
    // A peak can come from one lone click, so the average level is checked as well.
    EXPECT_GT(Rms(clip->samples, 0, clip->samples.size()), 0.03);
  }
  EXPECT_EQ(clips.Find("noSuchClip"), nullptr);
}

TEST(GameClipsTest, EveryClipAtOnceAtFullVolumeStaysUnderFullScale) {
  const GameClips& clips = LoadGameClips();
  // A copy, since the truck clips and the fireworks are added to it.
  std::vector<ClipRef> every = clips.all();
  for (const ClipRef& c : clips.truck()) every.push_back(c);
  every.push_back(FireworksSound());
  AudioMixer mixer;
  float pan = -1;
  for (const ClipRef& c : every) {
    mixer.Play(c, 1.0f, true, 1, pan);
    pan += 0.2f;
  }
  // Two floats per frame, left and right, for blocks of 1024 frames.
  std::vector<float> out(1024 * 2);
  float loudest = 0;
  // 132300 / 1024 rounds down to 129 blocks, just under three seconds of sound.
  for (int block = 0; block < 44100 * 3 / 1024; ++block) {
    mixer.Render(out.data(), 1024);
    for (float x : out) loudest = std::max(loudest, std::fabs(x));
  }
  EXPECT_LT(loudest, 1.0f);
  // Both bounds matter: the one above still fails if the mixer's ceiling is ever raised to full
  // scale.
  EXPECT_LE(loudest, AudioMixer::kCeiling);
}

TEST(GameClipsTest, LengthsSuitTheirUse) {
  const GameClips& clips = LoadGameClips();
  for (const Entry& e : kClips) {
    SCOPED_TRACE(e.name);
    const double length = (clips.*e.field)->length();
    EXPECT_LE(length, e.maxSeconds);
    // Loops get a lower bound too, so music lasts between 4 and 8 seconds before it repeats.
    if (e.kind != Kind::Effect) {
      EXPECT_GE(length, 4.0);
    }
  }
}

TEST(GameClipsTest, MusicLoopsJoinWithoutAGapOrASilentTail) {
  const GameClips& clips = LoadGameClips();
  for (const Entry& e : kClips) {
    if (e.kind == Kind::Effect) continue;
    SCOPED_TRACE(e.name);
    const std::vector<float>& s = (clips.*e.field)->samples;
    // At 44100 samples a second, 4410 are a tenth of a second.
    const std::size_t n = s.size(), tenth = 4410;
    // Tails carry over the seam: the step from last sample back to the first is no bigger
    // than steps inside the clip, and neither end has faded out.
    float largestStep = 0;
    for (std::size_t i = 1; i < n; ++i)
      largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
    EXPECT_LE(std::fabs(s.front() - s.back()), largestStep);
    const double whole = Rms(s, 0, n);
    // The bound is relative to the clip's own loudness: with 0.2 overall, the last tenth of a
    // second must exceed 0.04.
    EXPECT_GT(Rms(s, n - tenth, n), 0.2 * whole);
    EXPECT_GT(Rms(s, 0, tenth), 0.2 * whole);
  }
}

TEST(GameClipsTest, PitchMovesTheWayTheSoundSays) {
  const GameClips& clips = LoadGameClips();
  struct Case {
    ClipRef GameClips::*field;
    const char* what;
    bool rises;
  };
  // The list's element type is deduced from the first entry, which is why that one spells out
  // Case.
  for (Case c : {Case{&GameClips::closeBtnSound, "close falls", false},
                 {&GameClips::startBtnSound, "start rises", true},
                 {&GameClips::coinPickUpSound, "coin steps up", true},
                 {&GameClips::defeatMusic, "defeat sinks", false}}) {
    SCOPED_TRACE(c.what);
    const std::vector<float>& s = (clips.*c.field)->samples;
    // The first third is set against the last, which also takes the one or two samples left by the
    // division. CrossingRate divides by the length, so the uneven sizes do no harm.
    const std::size_t third = s.size() / 3;
    double first = CrossingRate(s, 0, third), last = CrossingRate(s, 2 * third, s.size());
    // The 15% margin keeps a nearly level pitch from passing: from 1000 crossings a second, a
    // rising sound must end above 1150 and a falling one below about 870.
    if (c.rises)
      EXPECT_GT(last, 1.15 * first);
    else
      EXPECT_LT(last * 1.15, first);
  }
}

TEST(GameClipsTest, NoTwoClipsAreAlike) {
  const std::vector<ClipRef> all = LoadGameClips().all();
  // Starting b after a compares each pair once and never a clip with itself.
  for (std::size_t a = 0; a < all.size(); ++a)
    for (std::size_t b = a + 1; b < all.size(); ++b) {
      const std::vector<float>& x = all[a]->samples;
      const std::vector<float>& y = all[b]->samples;
      // Clips differ in length, so they are compared over the stretch both have.
      const std::size_t n = std::min(x.size(), y.size());
      double xy = 0, xx = 0, yy = 0;
      for (std::size_t i = 0; i < n; ++i) {
        xy += static_cast<double>(x[i]) * y[i];
        xx += static_cast<double>(x[i]) * x[i];
        yy += static_cast<double>(y[i]) * y[i];
      }
      // Normalised correlation, which ignores volume: a copy at half level gives 0.5 / sqrt(0.25)
      // = 1. Taking the absolute value catches an inverted copy as well.
      EXPECT_LT(std::fabs(xy) / std::sqrt(xx * yy), 0.5)
          << all[a]->name << " sounds like " << all[b]->name;
    }
}

TEST(GameClipsTest, SynthesisIsRepeatableAndLoadedOnce) {
  const GameClips first = BuildGameClips(), second = BuildGameClips();
  const GameClips& loaded = LoadGameClips();
  // Compares addresses: both calls must return the same cached set.
  EXPECT_EQ(&loaded, &LoadGameClips());
  for (const Entry& e : kClips) {
    SCOPED_TRACE(e.name);
    // Without this, the equal samples below would prove nothing, as both sets might share one
    // clip.
    EXPECT_NE(first.*e.field, second.*e.field);  // a fresh build, not the cached set
    EXPECT_EQ((first.*e.field)->samples, (second.*e.field)->samples);
    EXPECT_EQ((first.*e.field)->samples, (loaded.*e.field)->samples);
  }
}

// Waits for the worker without bounding how long a loaded machine may take.
void AwaitMade(const ClipRef& clip) {
  while (!clip->ready()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(GameClipsTest, ARunMakesWhatItsScenesAskForAndTheRestOnlyWhenPlayed) {
  const GameClips& run = GameClipsForRun();
  for (const Entry& e : kClips) {
    SCOPED_TRACE(e.name);
    ASSERT_NE(run.*e.field, nullptr);  // handed out at once, named, to be filled in
    EXPECT_EQ((run.*e.field)->name, e.name);
  }
  RequestSceneClips(kFirstThemeScene + 1);  // the castle races
  // Waiting for this one is enough only while it stays last in the order a race's clips are made;
  // otherwise the checks below could run too early.
  AwaitMade(FireworksSound());              // the last of what a race asks for
  for (const ClipRef& clip : {run.castleBGMusic, run.victoryMusic, run.defeatMusic,
                              run.coinPickUpSound, run.startBtnSound})
    EXPECT_TRUE(clip->ready()) << clip->name;
  for (const ClipRef& clip : {run.landingScreenMusic, run.cityBGMusic, run.newtruckUnlockSound})
    EXPECT_FALSE(clip->ready()) << clip->name << " was made though nobody asked for it";

  run.cityBGMusic->Want();  // a source plays it: made now
  AwaitMade(run.cityBGMusic);
  // Wanting one clip must not set off the others.
  EXPECT_FALSE(run.landingScreenMusic->ready());
  // The same clips as a set made in one go, and the same objects once all are made.
  const GameClips fresh = BuildGameClips();
  EXPECT_EQ(run.cityBGMusic->samples, fresh.cityBGMusic->samples);
  EXPECT_EQ(run.castleBGMusic->samples, fresh.castleBGMusic->samples);
  // Has to stay at the end: LoadGameClips finishes the remaining clips in the same objects, after
  // which the not-ready checks above could no longer hold.
  EXPECT_EQ(LoadGameClips().landingScreenMusic, run.landingScreenMusic);
  EXPECT_TRUE(run.landingScreenMusic->ready());
}

}  // namespace
}  // namespace rr
