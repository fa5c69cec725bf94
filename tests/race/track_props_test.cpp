// The props on the tracks: coins, slow-motion view changers, fireworks, and the movers.
#include <gtest/gtest.h>

#include "core/prefs_keys.h"
#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "race/camera_movement.h"
#include "race/camera_view_changer.h"
#include "race/coins_rotator.h"
#include "race/fire_works_trigger.h"
#include "race/fireworskhandler.h"
#include "race/game_manager.h"
#include "race/move_texture.h"
#include "race/movement.h"
#include "race/simple_rotator.h"
#include "scenes/game_content.h"
#include "support/harness.h"

namespace rr {
namespace {

// These tests run a race in the first theme through the harness, put trucks onto the level's props
// and advance time to see what each prop does. Racing() has to come first, because the level,
// marker and truck lookups search the scene it starts. Moving a truck only sets its position, so a
// test must then run frames before the prop reacts. The tests of the movers and the orbit camera
// build their own objects in that same scene.
class TrackPropsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameContent(); }

  GameManager& Racing() {
    h.engine().StartScene(kFirstThemeScene);
    h.AdvanceTo(7.7);
    return *FindFirst<GameManager>();
  }
  // The level is read from the saved key on every call, so changing that key during a test makes
  // Level() and Marker() look in a different level.
  SceneObject& Level() {
    return *FindFirst<GameManager>()->levelsArr[Prefs::ReadInt(prefs::kCurrentLevel, 0)];
  }
  // Looks at direct children only. The fireworks tests use the result as the expected number of
  // fireworks.
  int Launchers() {
    int n = 0;
    for (SceneObject* o : Level().children()) n += o->name() == "FireworksLauncher";
    return n;
  }
  // The first child of the active level with this name.
  SceneObject& Marker(const std::string& name) {
    SceneObject* found = Level().Find(name);
    // A missing marker ends the test with its name instead of a null dereference.
    if (!found) throw std::runtime_error("no " + name);
    return *found;
  }
  void MoveTo(SceneObject& truck, const SceneObject& where) {
    truck.transform().SetPosition(where.transform().position());
  }
  SceneObject& Player() { return *FindTagged("Player"); }
  SceneObject& Opponent() { return *FindTagged("AITruck"); }
  int Count(const std::string& name) {
    int n = 0;
    for (SceneObject* o : h.scene().Objects()) n += o->name() == name;
    return n;
  }

  // A member, so it is built before SetUp() registers the content, and each test gets a new one.
  test::Harness h;
};

TEST_F(TrackPropsTest, PlayersTruckCollectsACoinOnceWithSoundAndAShortEffect) {
  GameManager& race = Racing();
  SceneObject& coin = Marker("Coin");
  // The coin is destroyed when collected, which leaves the plain reference dangling. The Ref turns
  // false instead, so it can still be tested afterwards.
  Ref<SceneObject> coinRef = &coin;
  // Other sounds may already be playing, so the pickup is checked as one voice more than this.
  const int voices = AudioMixer::Instance().VoiceCount();

  MoveTo(Opponent(), coin);  // opponents drive through coins
  h.Advance(0.1);
  EXPECT_TRUE(coinRef);
  EXPECT_EQ(race.coinsCounter, 0);

  MoveTo(Player(), coin);
  h.Advance(0.05);
  EXPECT_FALSE(coinRef);
  EXPECT_EQ(race.coinsCounter, 1);
  EXPECT_EQ(AudioMixer::Instance().VoiceCount(), voices + 1);
  EXPECT_EQ(Count("CoinPickUp"), 1);
  h.Advance(0.5);
  EXPECT_EQ(race.coinsText->text(), "1");  // the HUD shows it while the race runs
  // That makes 1.15 seconds since the truck was moved, by which time the effect has removed
  // itself.
  h.Advance(0.6);
  EXPECT_EQ(Count("CoinPickUp"), 0);
}

TEST_F(TrackPropsTest, CoinsSpinInThePhysicsStep) {
  Racing();
  SceneObject& coin = Marker("Coin");
  const float before = coin.transform().rotation().Heading();
  h.Advance(0.5);
  float turned = coin.transform().rotation().Heading() - before;
  // The heading may wrap during the turn: from 300 to 40 gives -260, and adding 360 gives the true
  // 100. One correction is enough because half a second is less than a full turn.
  if (turned < 0) turned += 360;
  EXPECT_NEAR(turned, 100, 2);  // 200 degrees per second
}

TEST_F(TrackPropsTest, SlowMotionViewLastsTwoAndAHalfRealSecondsAndEndsAtFullSpeed) {
  // Set before Racing() so that the scene starts on this level.
  Prefs::WriteInt(prefs::kCurrentLevel, 4);  // a level with a big jump
  Racing();
  SceneObject& marker = Marker("CameraViewChanger");
  ASSERT_NE(marker.Get<CameraViewChanger>(), nullptr);
  MoveTo(Opponent(), marker);
  h.Advance(0.1);
  EXPECT_EQ(Time::Scale(), 1.0f);

  MoveTo(Player(), marker);
  // Both waits have a limit, 1 and 5 seconds, so a scale that never changes fails an expectation
  // instead of hanging the test.
  const double before = Time::SecondsSinceLaunch();
  while (Time::Scale() == 1.0f && Time::SecondsSinceLaunch() < before + 1) h.Frame();
  EXPECT_EQ(Time::Scale(), 0.4f);
  const double slowFrom = Time::SecondsSinceLaunch();
  while (Time::Scale() != 1.0f && Time::SecondsSinceLaunch() < slowFrom + 5) h.Frame();
  // Measured on the real clock: at scale 0.4 the same stretch is only 1 second of game time. The
  // tolerance is two frames.
  EXPECT_NEAR(Time::SecondsSinceLaunch() - slowFrom, 2.5, 2.0 / 60);
  EXPECT_EQ(Time::Scale(), 1.0f);
}

TEST_F(TrackPropsTest, FinishFireworksGoOffAtTheLaunchersAndAreGoneFifteenSecondsLater) {
  Racing();
  SceneObject& trigger = Marker("FireWorksTrigger");
  auto* fireworks = trigger.Get<FireWorksTrigger>();
  ASSERT_NE(fireworks, nullptr);
  const int launchers = Launchers();
  ASSERT_GE(launchers, 2);
  ASSERT_EQ(fireworks->FireWorkEffect.size(), static_cast<std::size_t>(launchers));
  Ref<SceneObject> triggerRef = &trigger;
  MoveTo(Player(), trigger);
  h.Advance(0.1);
  ASSERT_EQ(Count("Firework"), launchers);
  for (SceneObject* o : h.scene().Objects())
    if (o->name() == "Firework") {
      EXPECT_TRUE(o->IsActive());
      EXPECT_TRUE(o->Get<ParticleSystem>()->IsPlaying());
    }
  // 14.6 seconds after the move the fireworks must still be there, and at 15.2 they must be gone,
  // which brackets the fifteen seconds.
  h.Advance(14.5);  // game time: the race stopped, but the clock did not
  EXPECT_EQ(Count("Firework"), launchers);
  EXPECT_TRUE(triggerRef);
  h.Advance(0.6);
  EXPECT_EQ(Count("Firework"), 0);
  EXPECT_FALSE(triggerRef);
}

TEST_F(TrackPropsTest, FireworksTriggerSkipsAnEffectWithoutAPosition) {
  Racing();
  SceneObject& trigger = Marker("FireWorksTrigger");
  // The effect list keeps its length, so its last entry now has no matching position.
  trigger.Get<FireWorksTrigger>()->FirePos.pop_back();
  MoveTo(Player(), trigger);
  h.Advance(0.1);
  EXPECT_EQ(Count("Firework"), Launchers() - 1);
}

TEST_F(TrackPropsTest, FireworksShowPlaysOnceAndIsNotRestartedWhileItRuns) {
  Racing();
  SceneObject& marker = Marker("StartFireworks");
  auto* handler = marker.Get<fireworskhandler>();
  ASSERT_NE(handler, nullptr);
  ASSERT_TRUE(handler->theFireworksparticlesystem);
  ASSERT_TRUE(handler->theAudio);
  // No frame runs between the two calls, so the second one meets a show that is still playing and
  // must not add to the play count.
  handler->LaunchTheFireworks();
  handler->LaunchTheFireworks();
  EXPECT_EQ(handler->theFireworksparticlesystem->playCount(), 1);
  EXPECT_TRUE(handler->theAudio->IsPlaying());
  h.Advance(2);  // the burst has died away
  handler->LaunchTheFireworks();
  EXPECT_EQ(handler->theFireworksparticlesystem->playCount(), 2);

  // A handler without a fireworks object does nothing, and does not fail.
  fireworskhandler& empty = h.scene().CreateObject("Empty").Add<fireworskhandler>();
  h.Frame();
  empty.LaunchTheFireworks();
}

TEST_F(TrackPropsTest, MoversFollowGameTime) {
  Racing();
  SceneObject& prop = h.scene().CreateObject("Prop");
  auto& look = prop.Add<MeshDrawer>();
  auto& scroll = prop.Add<MoveTexture>();
  scroll.scrollSpeed = 0.5f;
  auto& mover = prop.Add<Movement>();
  mover.movementVector = {2, 0, 0};
  auto& spinner = prop.Add<SimpleRotator>();
  spinner.shouldRotate = true;
  spinner.angleRot = {0, 45, 0};
  spinner.speedRot = 2;
  h.Frame();  // OnFirstFrame
  const Vector3 from = prop.transform().position();
  h.Advance(1);
  // The offset follows the whole game clock, not the time since the prop was added: at 8 seconds
  // it would be 4. The mover below is measured from its starting point instead.
  EXPECT_NEAR(look.material.textureOffset.x, Time::GameSeconds() * 0.5, 1e-4);
  EXPECT_NEAR(prop.transform().position().x - from.x, 2, 0.05f);
  EXPECT_NEAR(prop.transform().rotation().Heading(), 90, 3);  // 90 degrees a second, to a frame

  Time::SetScale(0);  // everything stands still
  const float offset = look.material.textureOffset.x;
  const Vector3 at = prop.transform().position();
  h.Advance(1);
  // Exact equality is intended, since at scale 0 not even a rounding-sized step is allowed.
  EXPECT_EQ(look.material.textureOffset.x, offset);
  EXPECT_EQ(prop.transform().position(), at);
}

TEST_F(TrackPropsTest, OrbitDragCameraTurnsWithTheDragAndKeepsItsHeightInRange) {
  Racing();
  SceneObject& pivot = h.scene().CreateObject("Pivot");
  pivot.transform().SetLocalPosition({0, 3, 0});
  SceneObject& camObject = h.scene().CreateObject("OrbitCam");
  camObject.transform().SetLocalPosition({0, 3, -10});
  auto& orbit = camObject.Add<CameraMovement>();
  orbit.cam = &camObject.Add<Camera>();
  orbit.target = &pivot;
  h.Frame();

  // The pointer is pressed and held for one frame before the heading is read, so that the drag is
  // measured from a known point.
  Input::SetPointer({0, 360, 0}, true);
  h.Frame();
  const float heading = camObject.transform().rotation().Heading();
  for (int i = 1; i <= 20; ++i) {  // a drag across the whole width, and down the height
    Input::SetPointer({1280.0f * i / 20, 360 - 360.0f * i / 20, 0}, true);
    h.Frame();
    EXPECT_GE(camObject.transform().position().y, 2.0f - 1e-4f);
    EXPECT_LE(camObject.transform().position().y, 4.1f + 1e-4f);
  }
  float turned = std::fabs(camObject.transform().rotation().Heading() - heading);
  // Takes the shorter way round, so a difference of 190 counts as 170.
  if (turned > 180) turned = 360 - turned;
  // The loop runs 20 frames, a third of a second, in which an orbit of 20 degrees per second takes
  // back about 6.7, leaving roughly 173.3.
  EXPECT_NEAR(turned, 180 - 20 * 20 / 60.0f, 3);  // the drag, less the slow orbit meanwhile
  Input::SetPointer({1280, 0, 0}, false);
}

}  // namespace
}  // namespace rr
