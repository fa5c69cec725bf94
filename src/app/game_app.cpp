#include "app/game_app.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <future>
#include <iostream>
#include <memory>

#include "app/autoplay.h"
#include "app/command_line.h"
#include "app/prefs_cli.h"
#include "app/screenshots.h"
#include "app/window_loop.h"
#include "platform/application.h"
#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/paths.h"
#include "platform/prefs/player_prefs.h"
#include "platform/random.h"
#include "platform/scene_readout.h"
#include "platform/time.h"
#include "platform/ui/widgets.h"
#include "scenes/game_clips.h"
#include "scenes/game_content.h"

namespace rr {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
void OnStopSignal(int) {
  stopRequested = 1;
}

// Events of the command line that happen at a moment of the run.
struct Script {
  std::vector<double> inspections;
  std::vector<std::pair<std::string, double>> clicks;
  std::vector<double> backKeys;
};

constexpr double kMomentTolerance = 1e-9;

int RunHeadless(const Options& options, const std::string& dataDir) {
  const double frameTime = 1.0 / options.fps;
  Script script{options.inspectAt, options.clicks, options.backKeys};
  std::sort(script.inspections.begin(), script.inspections.end());

  std::unique_ptr<Autoplay> autoplay;
  if (options.autoplayRaces) autoplay = std::make_unique<Autoplay>(*options.autoplayRaces);

  Screenshots screenshots(options);
  if (!screenshots.empty())
    screenshots.OpenHiddenContext(options.windowWidth, options.windowHeight);

  // The engine owns what the static facades read (clocks, input, saved progress, random numbers,
  // the scene and template tables), so all of it is set up once it stands.
  Engine engine;
  PlayerPrefs::Open(dataDir);
  Random::Seed(options.seed);
  RegisterGameContent();
  engine.AddFrameStartHook([&] {
    const double now = Time::realtimeSinceStartup() + kMomentTolerance;
    std::erase_if(script.clicks, [&](const auto& click) {
      if (click.second > now) return false;
      if (!ClickButtonNamed(click.first))
        std::fprintf(stderr, "rigrally: no active button named '%s' at %.3f s\n",
                     click.first.c_str(), Time::realtimeSinceStartup());
      return true;
    });
    if (autoplay) autoplay->Tick();
  });
  engine.AddFrameEndHook([] { AudioMixer::Instance().AdvanceHeadless(Time::unscaledDeltaTime()); });
  engine.AddFrameEndHook([&] { screenshots.AfterFrame(nullptr); });

  // The sounds are synthesised while the boot screen shows its bar.
  auto clips = std::async(std::launch::async, [] { LoadGameClips(); });

  CreatePersistentServices();
  engine.StartScene(options.scene.value_or(0));

  // Without an end of its own, a run that only looks ends after the last scripted moment.
  std::optional<double> end = options.seconds;
  if (!end && !autoplay && (!script.inspections.empty() || !options.screenshots.empty()))
    end = options.LastScriptedTime();

  for (long frame = 1; !Application::quitRequested() && !stopRequested; ++frame) {
    const double frameEnd = frame * frameTime;
    // The back key goes down for the frame that reaches its moment.
    std::erase_if(script.backKeys, [&](double at) {
      if (at > frameEnd + kMomentTolerance) return false;
      Input::PressKeyOnce(Key::Back);
      return true;
    });
    engine.Frame(frameTime);
    while (!script.inspections.empty() &&
           script.inspections.front() <= Time::realtimeSinceStartup() + kMomentTolerance) {
      std::cout << ReadOutRunningScene() << '\n' << std::flush;
      script.inspections.erase(script.inspections.begin());
    }
    if (end && Time::realtimeSinceStartup() + kMomentTolerance >= *end) break;
  }
  return screenshots.failed() ? 1 : 0;
}

}  // namespace

int RunGame(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParsedCommandLine parsed = ParseCommandLine(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 2;
  }
  Options& options = parsed.options;
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  const std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  if (options.prefsCommand)
    return RunPrefsCommand(options.prefsArgs, dataDir, std::cout, std::cerr);

  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  if (!options.headless)
    if (std::optional<int> status = RunWindowed(options, dataDir, stopRequested)) return *status;
  return RunHeadless(options, dataDir);
}

}  // namespace rr
