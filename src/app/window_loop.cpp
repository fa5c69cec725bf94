#include "app/window_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "app/command_line.h"
#include "app/frame_pacer.h"
#include "app/run_script.h"
#include "app/screenshots.h"
#include "core/desktop_settings.h"
#include "platform/audio/audio_mixer.h"
#include "platform/desktop/audio_device.h"
#include "platform/desktop/desktop_window.h"
#include "platform/engine.h"
#include "platform/render/renderer.h"
#include "platform/services/input.h"
#include "platform/services/platform.h"
#include "platform/services/time.h"
#include "platform/ui/widget_input.h"
#include "platform/ui/widgets.h"
#include "scenes/game_content.h"

namespace rr {
namespace {
using Clock = std::chrono::steady_clock;

// Keeps the window in step with the display settings: the settings panel changes them, F11 in
// the window changes full screen (and the change is saved as the panel would).
class DisplayFollower {
 public:
  DisplayFollower(DesktopWindow& window, FramePacer& pacer)
      : window_(window), pacer_(pacer), fullscreen_(window.IsFullscreen()) {
    ApplyVsync();
    pacer_.SetDisplayRate(window_.DisplayRate());
  }
  void Follow() {
    if (window_.IsFullscreen() != fullscreen_) {  // F11
      fullscreen_ = window_.IsFullscreen();
      Platform::SetFullscreen(fullscreen_);
      SaveFullscreen(fullscreen_);
    } else if (Platform::Fullscreen() != fullscreen_) {
      fullscreen_ = Platform::Fullscreen();
      window_.SetFullscreen(fullscreen_);
    }
    if (Platform::Vsync() != vsync_) ApplyVsync();
    pacer_.SetDisplayRate(window_.DisplayRate());  // the window may have moved to another one
  }

 private:
  void ApplyVsync() {
    vsync_ = Platform::Vsync();
    pacer_.SetVsync(window_.SetVsync(vsync_));
  }
  DesktopWindow& window_;
  FramePacer& pacer_;
  bool fullscreen_, vsync_ = true;
};

}  // namespace

int RunWindowed(const Options& options, const std::function<void()>& setUp,
                const volatile std::sig_atomic_t& stop) {
  WindowOptions wo;
  wo.width = options.windowWidth;
  wo.height = options.windowHeight;
  wo.fullscreen = options.fullscreen;
  std::string error;
  std::unique_ptr<DesktopWindow> window = DesktopWindow::Open(wo, error);
  if (!window) {
    std::fprintf(stderr, "rigrally: %s (--headless runs without one)\n", error.c_str());
    return 1;
  }
  RunScript script(options);
  Screenshots screenshots(options);
  FrameTimes frameTimes;

  // The engine owns what the static facades read, so all of it is set up once it stands.
  Engine engine;
  setUp();
  // The engine's mixer to the sound card; the device closes before the engine ends. Without a
  // sound card the mixer still runs on the wall clock, into nothing.
  std::unique_ptr<AudioDevice> audio = AudioDevice::Open(AudioMixer::Instance());
  engine.AddFrameStartHook([&] {
    WidgetInput::DispatchPointer();
    script.FrameStart();
  });
  // Render is the last step of the frame, after the audio has moved on.
  engine.AddFrameEndHook([&] {
    if (!audio) AudioMixer::Instance().AdvanceHeadless(Time::UnscaledFrameSeconds());
    window->Render();
    screenshots.AfterFrame(window.get());
  });

  CreatePersistentServices();
  engine.StartScene(options.scene.value_or(0));

  FramePacer pacer;
  DisplayFollower display(*window, pacer);
  Clock::time_point last = Clock::now();
  double delta = 1.0 / 60;  // the first frame: one frame of a 60 Hz screen
  while (!Platform::quitRequested() && !stop) {
    const Clock::time_point began = Clock::now();
    if (!window->PumpEvents()) break;
    display.Follow();
    script.BeforeFrame(Time::SecondsSinceLaunch() + delta);
    engine.Frame(delta);
    const Clock::time_point swapped = Clock::now();
    window->Present();
    script.AfterFrame(std::cout);
    const Clock::time_point presented = Clock::now();
    // The clock since launch stands at this frame's start: the frame ended its span later.
    frameTimes.Add(
        std::chrono::duration<double, std::milli>(presented - began).count(),
        Time::SecondsSinceLaunch() + std::chrono::duration<double>(presented - last).count());
    if (script.Ended()) break;
    std::this_thread::sleep_until(
        pacer.NextStart(began, swapped, presented, Platform::FrameRateCap()));
    const Clock::time_point now = Clock::now();
    delta = std::chrono::duration<double>(now - last).count();
    last = now;
  }
  if (options.frameTimes) {
    const FrameStats& drawn = window->renderer().stats();
    std::fprintf(stderr,
                 "%s; last frame: %d meshes in %d draw calls (%ld triangles, %d static ones "
                 "merged), %d culled, %d UI draw calls\n",
                 frameTimes.Summary(static_cast<std::size_t>(options.frameTimesLast)).c_str(),
                 drawn.meshes, drawn.sceneDrawCalls, drawn.triangles, drawn.merged, drawn.culled,
                 drawn.uiDrawCalls);
  }
  return screenshots.failed() || script.failed() ? 1 : 0;
}

}  // namespace rr
