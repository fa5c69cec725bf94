#pragma once
// A small harness that drives the real game headless: an engine (which starts every facade's
// state fresh: clocks, input, application, mixer, an in-memory preference store, the scene and
// template tables), and helpers to advance time, press buttons and read the UI. Register scenes
// and templates after the harness is built: they belong to its engine.
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/services/input.h"
#include "platform/services/platform.h"
#include "platform/services/time.h"
#include "platform/ui/widgets.h"

namespace rr::test {

class Harness {
 public:
  explicit Harness(double frameTime = 1.0 / 60)
      : frameTime_(frameTime), engine_(std::make_unique<Engine>()) {
    engine_->AddFrameEndHook(
        [] { AudioMixer::Instance().AdvanceHeadless(Time::UnscaledFrameSeconds()); });
  }

  Engine& engine() { return *engine_; }
  Scene& scene() { return engine_->runningScene(); }

  void Frame() { engine_->Frame(frameTime_); }
  // Runs frames until `seconds` more of unscaled time have passed.
  void Advance(double seconds) {
    const double until = Time::SecondsSinceLaunch() + seconds - 1e-9;
    while (Time::SecondsSinceLaunch() < until) Frame();
  }
  // Runs frames until unscaled time since launch reaches `t`.
  void AdvanceTo(double t) { Advance(t - Time::SecondsSinceLaunch()); }

  SceneObject* Find(const std::string& path) { return scene().Find(path); }
  SceneObject& Get(const std::string& path) {
    SceneObject* o = Find(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  bool Active(const std::string& path) { return Get(path).IsActive(); }
  std::string TextOf(const std::string& path) {
    auto* text = Get(path).Get<Text>();
    return text ? text->text() : std::string("<no text>");
  }
  bool Click(const std::string& name) { return ClickButtonNamed(name); }

 private:
  double frameTime_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace rr::test
