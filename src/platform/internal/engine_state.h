#pragma once
// Engine-only: the state behind the static facades (Time, Input, Platform, MasterVolume and
// the mixer, Prefs, VehicleSettings, Random, the tables of Scenes and Templates, the menu's
// platform stand-ins and the ad network). Each
// Engine owns one, made fresh when the engine is built, so building an engine resets all of it.
// Without an engine the facades use a stand-in state, made fresh whenever an engine is built or
// ends. Game code never includes this header.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/scenes.h"
#include "platform/objects/templates.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/input.h"
#include "platform/services/platform.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

class Button;
class TextField;
namespace adsdk {
class AdNetwork;
}

namespace internal {

struct TimeState {
  double delta = 0, unscaledDelta = 0, time = 0, realtime = 0;
  float scale = 1;
  long frames = 0;
};

struct InputState {
  using Keys = std::array<bool, static_cast<std::size_t>(Key::Count)>;
  Keys held{}, before{}, next{}, pulse{};
  Keys swallowed{};  // taken off the input until the raw key is let go
  bool pointerHeld = false, pointerBefore = false, pointerNext = false;
  Vector3 pointer{}, pointerNextPos{};
  float steerAxis = 0;
  std::map<long, Vector3> touchesNext;  // finger id -> where it is
  std::vector<Vector3> touches;
  Ref<Button> pressedButton;  // the button under the pointer when it went down
};

struct PlatformState {
  bool quitRequested = false;
  int frameRateCap = -1;
  bool keepAwake = false;
  Reachability reachability = Reachability::Reachable;
  std::function<bool(const std::string&)> urlOpener;  // empty: xdg-open
};

struct BackPopup {
  Ref<Component> owner;
  std::function<bool()> isOpen;
  std::function<void()> close;
};

struct SceneEntry {
  std::string name;
  SceneBuilder build;
  ScenePreparer prepare;
};

struct EngineState {
  TimeState time;
  InputState input;
  PlatformState platform;
  std::unique_ptr<AudioMixer> mixer = std::make_unique<AudioMixer>();
  std::optional<PrefStore> prefs;  // empty: a memory store is made on first use
  MobileControllerType controllerType = MobileControllerType::TouchScreen;
  std::mt19937 random{12345u};
  std::map<int, SceneEntry> scenes;
  std::map<std::string, ObjectTemplate> templates;
  // The menu's platform stand-ins: the orbit camera's zoom steps not yet taken, the daily-reward
  // calendar's clock (empty: the system's local clock), the review service's forced errors,
  // launches and tokens, and the input field that has the keyboard.
  float orbitZoom = 0;
  std::function<std::int64_t()> calendarClock;
  int reviewRequestError = 0, reviewLaunchError = 0;
  int reviewLaunches = 0, reviewNextToken = 1;
  std::set<std::string> reviewTokens;
  Ref<TextField> focusedField;
  // The simulated ad network: its settings, pending answers, showing and banner (made on first
  // use).
  std::shared_ptr<adsdk::AdNetwork> ads;
  std::vector<BackPopup> backPopups;  // open popups of platform components, oldest first
};

// The running engine's state, or the stand-in.
EngineState& State();
// The engine's side: its state from now on (nullptr: the stand-in); the stand-in is made fresh.
void UseState(EngineState* state);

}  // namespace internal
}  // namespace rr
