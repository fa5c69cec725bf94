// The mixer, audio sources on scene objects, and the synthesis toolkit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <variant>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/synth.h"
#include "platform/internal/engine_only.h"
#include "platform/objects/readout.h"
#include "platform/objects/scene.h"

namespace rr {
namespace {

// A clip holding one constant level: whatever the mixer outputs for it is level * gains, so
// peaks read back as exact loudness.
ClipRef Level(float level, double seconds, int rate = 44100, const char* name = "level") {
  return MakeClip(name, std::vector<float>(static_cast<std::size_t>(seconds * rate), level), rate);
}

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() : scene(0, "t") {
    mixer().Reset();
    go = &scene.CreateObject("src");
    src = &go->Add<AudioSource>();
    scene.Activate();
  }
  ~AudioTest() override { mixer().Reset(); }

  static AudioMixer& mixer() { return AudioMixer::Instance(); }
  // Renders one block and returns its peak.
  static float RenderPeak(int frames = 256) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer().Render(out.data(), frames);
    return mixer().LastStats().peak;
  }

  Scene scene;
  SceneObject* go = nullptr;
  AudioSource* src = nullptr;
};

TEST_F(AudioTest, OneShotsOverlapWithoutCountingAsPlaying) {
  src->PlayLayered(Level(0.2f, 0.25));
  src->PlayLayered(Level(0.3f, 0.25));
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(mixer().VoiceCount(), 2);
  EXPECT_NEAR(RenderPeak(), 0.5f, 1e-6);  // both heard at once

  mixer().AdvanceHeadless(0.25);
  EXPECT_EQ(mixer().VoiceCount(), 0);
  EXPECT_EQ(RenderPeak(), 0.0f);

  // Loudness is fixed when the shot starts: source volume times the scale.
  src->SetVolume(0.5f);
  src->PlayLayered(Level(0.8f, 1.0), 0.5f);
  EXPECT_NEAR(RenderPeak(), 0.2f, 1e-6);
  src->SetVolume(1.0f);
  EXPECT_NEAR(RenderPeak(), 0.2f, 1e-6);

  // Sums beyond full scale are turned down to the ceiling, not wrapped or passed on.
  for (int i = 0; i < 3; ++i) src->PlayLayered(Level(0.6f, 1.0));
  EXPECT_NEAR(RenderPeak(), AudioMixer::kCeiling, 1e-6);
}

TEST_F(AudioTest, OwnClipPlaysUntilItsLastSampleIsMixed) {
  // Clips at other rates are resampled: they still last their length in mixer time.
  for (int rate : {44100, 22050, 48000}) {
    SCOPED_TRACE(rate);
    src->clip = Level(0.5f, 0.5, rate);
    src->Play();
    EXPECT_TRUE(src->IsPlaying());
    mixer().AdvanceHeadless(0.49);
    EXPECT_TRUE(src->IsPlaying());
    EXPECT_NEAR(src->time(), 0.49, 1e-4);
    EXPECT_NEAR(mixer().LastStats().peak, 0.5f, 1e-6);
    mixer().AdvanceHeadless(0.01);
    EXPECT_FALSE(src->IsPlaying());
    EXPECT_EQ(src->time(), 0.0);
    EXPECT_EQ(mixer().VoiceCount(), 0);
  }
}

// What the mixer must output for a clip played from its start: clip samples at the clip's own
// rate, linearly interpolated between neighbours (the last one towards the first when looping,
// towards silence otherwise), silent once a one-shot has ended.
float Expected(const AudioClip& clip, bool loop, long long frame) {
  const long long out = AudioMixer::kSampleRate;
  const long long size = static_cast<long long>(clip.samples.size());
  long long pos = frame * clip.sampleRate;
  if (loop) pos %= size * out;
  if (pos >= size * out) return 0.0f;
  const auto i = static_cast<std::size_t>(pos / out);
  const float x = clip.samples[i];
  const float next =
      i + 1 < clip.samples.size() ? clip.samples[i + 1] : (loop ? clip.samples[0] : 0);
  return x + (next - x) * (static_cast<float>(pos % out) / out);
}

TEST_F(AudioTest, MixedVoicesMatchTheirClipsAtEveryRateAcrossBlocksAndWraps) {
  // Clips shorter than a block, so ends and wraps fall inside blocks of uneven sizes.
  struct Case {
    int rateA, rateB;  // rateB 0: voice A alone
    bool loopA, loopB;
  };
  const Case cases[] = {
      {44100, 44100, true, false},  {44100, 22050, false, true},  {48000, 44100, true, true},
      {11025, 44100, false, false}, {44100, 48000, false, false}, {44100, 0, true, false},
      {44100, 0, false, false},
  };
  auto clip = [](int rate, int length, float scale) {
    std::vector<float> s(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) s[static_cast<std::size_t>(i)] = scale * std::sin(0.37f * i);
    return MakeClip("wave", std::move(s), rate);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.rateA << "/" << c.rateB << " loop " << c.loopA << c.loopB);
    mixer().Reset();
    mixer().SetMasterVolume(0.8f);
    const ClipRef a = clip(c.rateA, 701, 0.9f), b = clip(c.rateB > 0 ? c.rateB : 44100, 389, 0.7f);
    // Below the limiter's ceiling, so the sum passes through as it is; B to one side.
    mixer().Play(a, 0.6f, c.loopA, 1);
    if (c.rateB > 0) mixer().Play(b, 0.5f, c.loopB, 2, 0.5f);
    const StereoGain side = PanGain(0.5f, 0.5f);
    long long frame = 0;
    for (int block : {100, 333, 1024, 7, 2048}) {
      std::vector<float> out(static_cast<std::size_t>(block) * 2, 99.0f);
      mixer().Render(out.data(), block);
      float peak = 0;
      double squares = 0;
      for (int f = 0; f < block; ++f, ++frame) {
        const float x = Expected(*a, c.loopA, frame) * 0.6f * 0.8f;
        const float y = c.rateB > 0 ? Expected(*b, c.loopB, frame) * 0.8f : 0.0f;
        const float left = x + y * side.left, right = x + y * side.right;
        ASSERT_NEAR(out[2 * static_cast<std::size_t>(f)], left, 1e-6) << "frame " << frame;
        ASSERT_NEAR(out[2 * static_cast<std::size_t>(f) + 1], right, 1e-6) << "frame " << frame;
        peak = std::max({peak, std::fabs(left), std::fabs(right)});
        squares += static_cast<double>(left) * left + static_cast<double>(right) * right;
      }
      EXPECT_NEAR(mixer().LastStats().peak, peak, 1e-6);
      EXPECT_NEAR(mixer().LastStats().rms, std::sqrt(squares / (2.0 * block)), 1e-5);
    }
    EXPECT_EQ(mixer().VoiceCount(), (c.loopA ? 1 : 0) + (c.rateB > 0 && c.loopB ? 1 : 0));
  }
}

TEST_F(AudioTest, PanPlacesAVoiceBetweenTheSpeakers) {
  struct Case {
    float pan, left, right;
  };
  const float half = std::cos(0.25f * 3.14159265f);  // half way: -3 dB on the far side
  for (Case c : {Case{0, 0.5f, 0.5f},
                 {-1, 0.5f, 0},
                 {1, 0, 0.5f},
                 {0.5f, 0.5f * half, 0.5f},
                 {-0.5f, 0.5f, 0.5f * half},
                 {7, 0, 0.5f},
                 {NAN, 0.5f, 0}}) {
    SCOPED_TRACE(c.pan);
    mixer().Reset();
    src->clip = Level(0.5f, 1.0);
    src->SetPan(c.pan);
    src->Play();
    std::vector<float> out(64 * 2);
    mixer().Render(out.data(), 64);
    EXPECT_NEAR(out[10], c.left, 1e-6);
    EXPECT_NEAR(out[11], c.right, 1e-6);
  }
  // A one-shot keeps the pan it started with; the own clip follows a change.
  mixer().Reset();
  src->SetPan(-1);
  src->PlayLayered(Level(0.25f, 1.0));
  src->clip = Level(0.5f, 1.0);
  src->Play();
  src->SetPan(1);
  std::vector<float> out(64 * 2);
  mixer().Render(out.data(), 64);
  EXPECT_NEAR(out[0], 0.25f, 1e-6);
  EXPECT_NEAR(out[1], 0.5f, 1e-6);
}

TEST_F(AudioTest, TheLimiterKeepsLoudSumsUnderTheCeilingAndLetsGoAfterwards) {
  // Twenty loud sine voices at volume 1 together, for half a second, then one quiet voice.
  for (int i = 0; i < 20; ++i) {
    std::vector<float> s(22050);
    for (std::size_t k = 0; k < s.size(); ++k)
      s[k] = 0.9f * std::sin(0.05f * static_cast<float>((i + 1) * k));
    mixer().Play(MakeClip("loud", std::move(s)), 1.0f, false, 1, i % 2 ? 0.6f : -0.3f);
  }
  mixer().Play(Level(0.3f, 2.0), 1.0f, false, 2);
  std::vector<float> out(512 * 2);
  float loudest = 0, last = 0;
  for (int block = 0; block < 86; ++block) {  // 1 s
    mixer().Render(out.data(), 512);
    for (float x : out) loudest = std::max(loudest, std::fabs(x));
    last = out[0];
  }
  EXPECT_LE(loudest, AudioMixer::kCeiling);
  EXPECT_GT(loudest, 0.8f);  // turned down to the ceiling, not to silence
  // Half a second after the loud voices ended the quiet one is back at its own level.
  EXPECT_NEAR(last, 0.3f, 0.01f);
}

TEST_F(AudioTest, APendingClipWaitsSilentlyAtItsStartAndIsAskedForOnce) {
  int wanted = 0;
  std::shared_ptr<AudioClip> pending = MakePendingClip("later", 44100, [&] { ++wanted; });
  src->clip = pending;
  src->SetLoop(false);
  src->Play();
  src->PlayLayered(pending);
  EXPECT_EQ(wanted, 2);  // each play asks for it
  EXPECT_TRUE(src->IsPlaying());
  EXPECT_EQ(pending->length(), 0.0);
  mixer().AdvanceHeadless(2.0);  // however long it takes, nothing is heard and nothing ends
  EXPECT_EQ(mixer().LastStats().peak, 0.0f);
  EXPECT_EQ(mixer().VoiceCount(), 2);
  EXPECT_EQ(src->time(), 0.0);

  // Arrived: both start from the beginning and end after the clip's own length.
  pending->Fill(std::vector<float>(22050, 0.25f));
  mixer().AdvanceHeadless(0.25);
  EXPECT_NEAR(mixer().LastStats().peak, 0.5f, 1e-6);
  EXPECT_NEAR(src->time(), 0.25, 1e-4);
  mixer().AdvanceHeadless(0.25);
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(mixer().VoiceCount(), 0);
  src->Play();
  EXPECT_EQ(wanted, 2);  // made: nobody is asked again
}

TEST_F(AudioTest, LoopingClipWrapsAndEndsAfterLoopIsTurnedOff) {
  src->clip = Level(0.5f, 0.5);
  src->SetLoop(true);
  src->Play();
  mixer().AdvanceHeadless(1.3);
  EXPECT_TRUE(src->IsPlaying());
  EXPECT_NEAR(src->time(), 0.3, 1e-6);
  EXPECT_NEAR(mixer().LastStats().rms, 0.5f, 1e-4);  // no gap at the wrap

  src->SetLoop(false);  // finishes the pass it is in
  mixer().AdvanceHeadless(0.15);
  EXPECT_TRUE(src->IsPlaying());
  mixer().AdvanceHeadless(0.06);
  EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioTest, PlayRestartsAndStopLeavesOneShots) {
  src->clip = Level(0.1f, 1.0);
  src->Play();
  mixer().AdvanceHeadless(0.3);
  src->Play();
  EXPECT_EQ(src->time(), 0.0);
  EXPECT_EQ(mixer().VoiceCount(), 1);  // restarted, not layered

  src->PlayLayered(Level(0.3f, 1.0));
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_NEAR(RenderPeak(), 0.3f, 1e-6);  // only the one-shot is left
}

TEST_F(AudioTest, NothingToPlayOrNowhereToPlayItStartsNoVoice) {
  src->Play();  // no clip
  src->PlayLayered(nullptr);
  src->clip = MakeClip("empty", {});
  src->Play();
  EXPECT_FALSE(src->IsPlaying());

  Scene idle(1, "idle");  // never activated
  auto& dormant = idle.CreateObject("dormant").Add<AudioSource>();
  dormant.clip = Level(0.5f, 1.0);
  dormant.Play();
  dormant.PlayLayered(dormant.clip);
  EXPECT_FALSE(dormant.IsPlaying());
  EXPECT_EQ(mixer().VoiceCount(), 0);
}

TEST_F(AudioTest, VolumeChangeReachesPlayingClipOnNextBlock) {
  src->clip = Level(0.5f, 1.0);
  src->Play();
  EXPECT_NEAR(RenderPeak(), 0.5f, 1e-6);
  src->SetVolume(0.4f);
  EXPECT_NEAR(RenderPeak(), 0.2f, 1e-6);
  src->SetVolume(3.0f);
  EXPECT_EQ(src->volume(), 1.0f);
  src->SetVolume(-1.0f);
  EXPECT_EQ(src->volume(), 0.0f);
  EXPECT_EQ(RenderPeak(), 0.0f);
  EXPECT_TRUE(src->IsPlaying());  // silent is still playing
}

TEST_F(AudioTest, MasterVolumeScalesEverything) {
  struct Case {
    float set, effective;
  };
  for (Case c : {Case{1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {2.0f, 1.0f}, {-1.0f, 0.0f}}) {
    SCOPED_TRACE(c.set);
    mixer().Reset();
    src->clip = Level(0.5f, 1.0);
    src->Play();
    src->PlayLayered(Level(0.25f, 1.0));
    MasterVolume::SetVolume(c.set);
    EXPECT_EQ(MasterVolume::volume(), c.effective);
    mixer().AdvanceHeadless(0.1);
    EXPECT_NEAR(mixer().LastStats().peak, 0.75f * c.effective, 1e-6);
    EXPECT_NEAR(mixer().LastStats().rms, 0.75f * c.effective, 1e-5);
  }
}

TEST_F(AudioTest, SilencingTheSourceStopsAllItsVoicesAndNoOthers) {
  struct Case {
    const char* how;
    std::function<void(Scene&, SceneObject&, AudioSource&)> act;
  };
  const Case cases[] = {
      {"deactivate object", [](Scene&, SceneObject& o, AudioSource&) { o.SetActive(false); }},
      {"deactivate parent",
       [](Scene&, SceneObject& o, AudioSource&) { o.parent()->SetActive(false); }},
      {"disable component", [](Scene&, SceneObject&, AudioSource& s) { s.SetEnabled(false); }},
      {"destroy object", [](Scene&, SceneObject& o, AudioSource&) { internal::RemoveNow(o); }},
      {"destroy parent",
       [](Scene&, SceneObject& o, AudioSource&) { internal::RemoveNow(*o.parent()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    mixer().Reset();
    Scene s(0, "t");
    SceneObject& holder = s.CreateObject("holder");
    SceneObject& obj = s.CreateObject("src", &holder);
    auto& mine = obj.Add<AudioSource>();
    auto& other = s.CreateObject("other").Add<AudioSource>();
    s.Activate();
    mine.clip = Level(0.5f, 2.0);
    mine.SetLoop(true);
    mine.Play();
    mine.PlayLayered(Level(0.2f, 2.0));
    other.PlayLayered(Level(0.1f, 2.0));
    ASSERT_EQ(mixer().VoiceCount(), 3);

    c.act(s, obj, mine);
    EXPECT_EQ(mixer().VoiceCount(), 1);
    EXPECT_NEAR(RenderPeak(), 0.1f, 1e-6);  // the other source plays on
  }

  // A scene torn down with its sources playing leaves nothing behind either.
  mixer().Reset();
  {
    Scene doomed(2, "doomed");
    auto& s = doomed.CreateObject("a").Add<AudioSource>();
    doomed.Activate();
    s.PlayLayered(Level(0.5f, 2.0));
  }
  EXPECT_EQ(mixer().VoiceCount(), 0);
}

TEST_F(AudioTest, HeadlessFramesAddUpExactlyPerSecond) {
  for (int fps : {60, 144, 30, 7}) {
    SCOPED_TRACE(fps);
    mixer().Reset();
    long long least = 1 << 30, most = 0;
    for (int i = 0; i < fps * 10; ++i) {
      mixer().AdvanceHeadless(1.0 / fps);
      least = std::min(least, mixer().LastStats().framesRendered);
      most = std::max(most, mixer().LastStats().framesRendered);
    }
    EXPECT_EQ(mixer().LastStats().totalFrames, 441000);
    EXPECT_LE(most - least, 1);  // the fraction is spread out, not saved up
  }

  // The engine's clock hands out float frame times; ten minutes of them lose no frame.
  mixer().Reset();
  const float frame = 1.0f / 30;
  for (int i = 0; i < 30 * 600; ++i) mixer().AdvanceHeadless(frame);
  EXPECT_EQ(mixer().LastStats().totalFrames, 44100LL * 600);
}

TEST_F(AudioTest, InspectShowsClipAndState) {
  src->clip = Level(0.5f, 0.1, 44100, "horn");
  src->SetVolume(0.8f);
  src->Play();
  Readout out;
  src->Inspect(out);
  ASSERT_TRUE(out.Has("audio"));
  const Readout& audio = out.Child("audio");
  EXPECT_EQ(std::get<std::string>(audio.fields().at("clip")), "horn");
  EXPECT_DOUBLE_EQ(std::get<double>(audio.fields().at("volume")), 0.8);
  EXPECT_EQ(std::get<bool>(audio.fields().at("loop")), false);
  EXPECT_EQ(std::get<bool>(audio.fields().at("playing")), true);

  mixer().AdvanceHeadless(0.2);
  src->clip = nullptr;
  Readout after;
  src->Inspect(after);
  EXPECT_EQ(std::get<std::string>(after.Child("audio").fields().at("clip")), "");
  EXPECT_EQ(std::get<bool>(after.Child("audio").fields().at("playing")), false);
}

// The device thread renders while the game thread starts and stops sounds.
TEST_F(AudioTest, RenderingOnAnotherThreadWhileSoundsChange) {
  constexpr int kBlocks = 400, kFrames = 128;
  std::atomic<bool> done{false};
  std::thread device([&] {
    std::vector<float> out(kFrames * 2);
    for (int i = 0; i < kBlocks; ++i) mixer().Render(out.data(), kFrames);
    done = true;
  });
  ClipRef shot = Level(0.1f, 0.01);
  src->clip = Level(0.1f, 0.02);
  while (!done) {
    src->PlayLayered(shot);
    src->Play();
    src->SetVolume(src->volume() > 0.5f ? 0.3f : 0.9f);
    if (mixer().VoiceCount() > 50) src->Stop();
    (void)src->IsPlaying();
    (void)src->time();
  }
  device.join();
  EXPECT_EQ(mixer().LastStats().totalFrames, kBlocks * kFrames);
  src->SetEnabled(false);
  EXPECT_EQ(mixer().VoiceCount(), 0);
}

// --- synthesis toolkit ---------------------------------------------------------------------

int ZeroCrossings(const synth::Buffer& b) {
  int n = 0;
  for (std::size_t i = 1; i < b.size(); ++i) n += (b[i - 1] < 0.0f) != (b[i] < 0.0f);
  return n;
}

TEST(SynthTest, NotesAndWavesHaveTheirPitch) {
  EXPECT_DOUBLE_EQ(synth::NoteFrequency(69), 440.0);
  EXPECT_DOUBLE_EQ(synth::NoteFrequency(57), 220.0);
  EXPECT_DOUBLE_EQ(synth::NoteFrequency(81), 880.0);
  EXPECT_NEAR(synth::NoteFrequency(60), 261.6256, 1e-3);

  using synth::Wave;
  for (Wave w : {Wave::Sine, Wave::Square, Wave::Saw, Wave::Triangle}) {
    SCOPED_TRACE(static_cast<int>(w));
    synth::Buffer b = synth::Tone(w, 441.0, 1.0);
    ASSERT_EQ(b.size(), 44100u);
    EXPECT_NEAR(ZeroCrossings(b), 882, 2);
    EXPECT_LE(synth::Peak(b), 1.1f);
    EXPECT_GE(synth::Peak(b), 0.9f);
    // The per-sample oscillator (used for sweeps and vibrato) agrees with the fixed tone.
    synth::Oscillator osc(w);
    for (std::size_t i = 0; i < 2000; ++i) ASSERT_NEAR(osc.Next(441.0), b[i], 1e-4) << i;
  }
  // An upward sweep crosses zero more often at its end than at its start.
  synth::Buffer up = synth::Sweep(Wave::Sine, 200.0, 2000.0, 1.0);
  synth::Buffer head(up.begin(), up.begin() + 4410), tail(up.end() - 4410, up.end());
  EXPECT_GT(ZeroCrossings(tail), 5 * ZeroCrossings(head));
}

TEST(SynthTest, NoiseIsRepeatablePerSeed) {
  synth::Buffer a = synth::WhiteNoise(0.1, 7), b = synth::WhiteNoise(0.1, 7);
  synth::Buffer c = synth::WhiteNoise(0.1, 8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_LE(synth::Peak(a), 1.0f);
  double mean = 0;
  for (float s : a) mean += s;
  EXPECT_NEAR(mean / a.size(), 0.0, 0.05);
  EXPECT_EQ(synth::Pluck(220, 0.2, 3), synth::Pluck(220, 0.2, 3));
}

TEST(SynthTest, EnvelopeFollowsItsCorners) {
  const synth::Adsr env{0.1, 0.1, 0.5, 0.2};
  synth::Buffer b(44100, 1.0f);  // 1 s: key released at 0.8 s
  synth::ApplyAdsr(b, env);
  struct Point {
    double t, level;
  };
  for (Point p : {Point{0.0, 0.0},
                  {0.05, 0.5},
                  {0.1, 1.0},
                  {0.15, 0.75},
                  {0.5, 0.5},
                  {0.9, 0.25},
                  {0.9999, 0.0}}) {
    auto i = static_cast<std::size_t>(p.t * 44100);
    EXPECT_NEAR(b[i], p.level, 1e-3) << p.t;
    EXPECT_NEAR(b[i], synth::AdsrLevel(env, static_cast<double>(i) / 44100, 0.8), 1e-4) << p.t;
  }
  // Released during the attack: falls from where it had got to.
  EXPECT_NEAR(synth::AdsrLevel(env, 0.075, 0.05), 0.5 * 0.875, 1e-9);
}

TEST(SynthTest, LowPassKeepsLowsAndCutsHighs) {
  auto rms = [](const synth::Buffer& b) {
    double s = 0;
    for (std::size_t i = b.size() / 2; i < b.size(); ++i) s += b[i] * b[i];  // settled half
    return std::sqrt(s / (b.size() / 2));
  };
  synth::Buffer low = synth::Tone(synth::Wave::Sine, 100.0, 0.5);
  synth::Buffer high = synth::Tone(synth::Wave::Sine, 10000.0, 0.5);
  double lowBefore = rms(low), highBefore = rms(high);
  synth::LowPass(low, 1000.0);
  synth::LowPass(high, 1000.0);
  EXPECT_GT(rms(low), 0.95 * lowBefore);
  EXPECT_LT(rms(high), 0.15 * highBefore);

  synth::Buffer hp = synth::Tone(synth::Wave::Sine, 100.0, 0.5);
  synth::HighPass(hp, 1000.0);
  EXPECT_LT(rms(hp), 0.15 * lowBefore);
}

TEST(SynthTest, SequencerWrapsTailsOntoTheStartOrLetsThemRing) {
  const synth::Buffer ring(22050, 1.0f);  // 0.5 s
  synth::Sequencer loop(120.0, 1, 4);     // 4 beats of 0.5 s = 2 s
  ASSERT_EQ(loop.gridFrames(), 88200u);
  EXPECT_EQ(loop.FrameAt(1.5), 33075u);
  loop.Place(3.5, ring);  // rings 0.25 s past the end
  synth::Buffer a = loop.Take();
  ASSERT_EQ(a.size(), 88200u);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(a[11024], 1.0f);
  EXPECT_EQ(a[11025], 0.0f);
  EXPECT_EQ(a[77174], 0.0f);
  EXPECT_EQ(a[77175], 1.0f);

  synth::Sequencer phrase(120.0, 1, 4, synth::Tail::Ring);
  phrase.Place(3.5, ring);
  EXPECT_EQ(phrase.Take().size(), 77175u + 22050u);

  synth::Sequencer drums(120.0, 2, 8);
  drums.Pattern("Xx.o", synth::Buffer{1.0f});
  synth::Buffer d = drums.Take();
  const float expected[] = {1.0f, 0.7f, 0.0f, 0.35f, 1.0f, 0.7f, 0.0f, 0.35f};
  for (int step = 0; step < 8; ++step) EXPECT_FLOAT_EQ(d[drums.FrameAt(step)], expected[step]);
}

// A little loop with every kind of piece: notes sharing a voice's sound, a drum line, a chord
// and a tail that wraps onto the start.
synth::Sequencer LittleLoop() {
  synth::Sequencer seq(132.0, 4, 16);
  const auto voice = [](double f, double held) {
    synth::Buffer b = synth::Tone(synth::Wave::Saw, f, held + 0.3, 0.4f);
    synth::ApplyDecay(b, 0.2);
    return b;
  };
  seq.Notes({{0, 2, 45}, {4, 2, 45, 0.6f}, {8, 3, 52}, {15, 4, 57}}, voice, 0.5f);
  seq.Pattern("X.x.o...", synth::WhiteNoise(0.05, 9, 0.8f), 0.4f);
  for (double note : {60.0, 64.0, 67.0}) seq.Notes({{2, 1, note}}, voice, 0.2f);
  seq.Place(14.5, synth::Tone(synth::Wave::Sine, 220.0, 0.4));
  return seq;
}

TEST(SynthTest, ASequencerMadeInPiecesGivesTheSameSamplesAsAtOnce) {
  const synth::Buffer whole = LittleLoop().Take();
  ASSERT_GT(synth::Peak(whole), 0.0f);
  for (std::size_t pieces : {1u, 3u, 100u}) {
    SCOPED_TRACE(pieces);
    synth::Sequencer seq = LittleLoop();
    const std::size_t total = seq.piecesLeft();
    std::size_t calls = 0;
    while (seq.Advance(pieces)) ++calls;
    EXPECT_EQ(seq.piecesLeft(), 0u);
    EXPECT_EQ(calls + 1, (total + pieces - 1) / pieces);
    const synth::Buffer made = seq.Take();
    ASSERT_EQ(made.size(), whole.size());
    EXPECT_EQ(std::memcmp(made.data(), whole.data(), whole.size() * sizeof(float)), 0);
  }
}

}  // namespace
}  // namespace rr
