#pragma once
// A small harness that drives the real game headless: an engine (which starts every facade's
// state fresh: clocks, input, application, mixer, an in-memory preference store, the scene and
// template tables), and helpers to advance time, press buttons and read the UI. Register scenes
// and templates after the harness is built: they belong to its engine.
#include <gtest/gtest.h>

#include <string>

#include "platform/application.h"
#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/time.h"
#include "platform/ui/widgets.h"

namespace rr::test {

class Harness {
 public:
  explicit Harness(double frameTime = 1.0 / 60)
      : frameTime_(frameTime), engine_(std::make_unique<Engine>()) {
    engine_->AddFrameEndHook(
        [] { AudioMixer::Instance().AdvanceHeadless(Time::unscaledDeltaTime()); });
  }

  Engine& engine() { return *engine_; }
  Scene& scene() { return engine_->activeScene(); }

  void Frame() { engine_->Frame(frameTime_); }
  // Runs frames until `seconds` more of unscaled time have passed.
  void Advance(double seconds) {
    const double until = Time::realtimeSinceStartup() + seconds - 1e-9;
    while (Time::realtimeSinceStartup() < until) Frame();
  }
  // Runs frames until unscaled time since launch reaches `t`.
  void AdvanceTo(double t) { Advance(t - Time::realtimeSinceStartup()); }

  GameObject* Find(const std::string& path) { return scene().Find(path); }
  GameObject& Get(const std::string& path) {
    GameObject* o = Find(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  bool Active(const std::string& path) { return Get(path).activeInHierarchy(); }
  std::string TextOf(const std::string& path) {
    auto* text = Get(path).GetComponent<Text>();
    return text ? text->text() : std::string("<no text>");
  }
  bool Click(const std::string& name) { return ClickButtonNamed(name); }

 private:
  double frameTime_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace rr::test
