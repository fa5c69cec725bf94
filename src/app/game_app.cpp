#include "app/game_app.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>

#include "app/ad_setup.h"
#include "app/command_line.h"
#include "app/prefs_cli.h"
#include "app/run_script.h"
#include "app/screenshots.h"
#include "app/window_loop.h"
#include "core/desktop_settings.h"
#include "platform/adsdk/ad_network.h"
#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "platform/net/http_client.h"
#include "platform/prefs/prefs.h"
#include "platform/scene_readout.h"
#include "platform/services/input.h"
#include "platform/services/paths.h"
#include "platform/services/platform.h"
#include "platform/services/random.h"
#include "platform/services/time.h"
#include "platform/ui/widgets.h"
#include "scenes/game_content.h"
#include "scenes/level/asset_paths.h"

namespace rr {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
void OnStopSignal(int) {
  stopRequested = 1;
}

// What every run sets up once its engine stands: saved progress, random numbers, the game's
// scenes and templates, the ad services' settings.
void SetUpGame(const Options& options, const std::string& dataDir) {
  Prefs::Open(dataDir);
  LoadDesktopSettings();
  if (options.fullscreen) Platform::SetFullscreen(true);  // for this run, not saved
  // Each scene change copies what the WAL holds into prefs.db, so little lives only there.
  Engine::Current().AddSceneLoadedHook([](Scene&) { Prefs::Checkpoint(); });
  Random::Seed(options.seed.value_or(1));
  RegisterGameContent();
  ConfigureAds(options);
}

int RunHeadless(const Options& options, const std::string& dataDir) {
  const double frameTime = 1.0 / options.fps;
  RunScript script(options);
  Screenshots screenshots(options);
  if (!screenshots.empty())
    screenshots.OpenHiddenContext(options.windowWidth, options.windowHeight);

  // The engine owns what the static facades read (clocks, input, saved progress, random numbers,
  // the scene and template tables), so all of it is set up once it stands.
  Engine engine;
  SetUpGame(options, dataDir);
  engine.AddFrameStartHook([&] { script.FrameStart(); });
  engine.AddFrameEndHook(
      [] { AudioMixer::Instance().AdvanceHeadless(Time::UnscaledFrameSeconds()); });
  engine.AddFrameEndHook([&] { screenshots.AfterFrame(nullptr); });

  CreatePersistentServices();
  engine.StartScene(options.scene.value_or(0));

  for (long frame = 1; !Platform::quitRequested() && !stopRequested; ++frame) {
    script.BeforeFrame(frame * frameTime);
    engine.Frame(frameTime);
    script.AfterFrame(std::cout);
    if (script.Ended()) break;
  }
  return screenshots.failed() || script.failed() ? 1 : 0;
}

}  // namespace

int RunGame(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParsedCommandLine parsed = ParseCommandLine(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 2;
  }
  if (!parsed.warning.empty()) std::fprintf(stderr, "%s\n", parsed.warning.c_str());
  Options& options = parsed.options;
  // Without --seed every launch plays differently (the race bonus, the ads' timing); with it a
  // run repeats.
  if (!options.seed) options.seed = std::random_device{}();
  if (options.help || options.version) {
    std::fputs((options.help ? HelpText() : VersionText()).c_str(), stdout);
    return 0;
  }
  const std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  if (options.prefsCommand)
    return RunPrefsCommand(options.prefsArgs, dataDir, std::cout, std::cerr);

  if (const std::string missing = MissingAssets(); !missing.empty()) {
    std::fprintf(stderr, "rigrally: %s\n", missing.c_str());
    return 1;
  }
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  if (!options.headless)
    return RunWindowed(
        options, [&] { SetUpGame(options, dataDir); }, stopRequested);
  return RunHeadless(options, dataDir);
}

}  // namespace rr
