// The game in the browser: the same command line (from the page's address, `?args=...`), the
// same setup as a desktop window run, and one frame per animation frame of the page. Work that
// has no thread here is done in slices after each frame, within the frame's budget.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <vector>

#include "app/ad_setup.h"
#include "app/command_line.h"
#include "app/game_app.h"
#include "app/run_script.h"
#include "platform/adsdk/ad_network.h"
#include "platform/audio/audio_mixer.h"
#include "platform/desktop/audio_device.h"
#include "platform/engine.h"
#include "platform/net/http_client.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "platform/scene_readout.h"
#include "platform/services/random.h"
#include "platform/services/time.h"
#include "platform/services/work_beside.h"
#include "platform/ui/widget_input.h"
#include "platform/ui/widgets.h"
#include "platform/web/web_page.h"
#include "platform/web/web_window.h"
#include "scenes/game_content.h"
#include "scenes/level/asset_paths.h"

namespace rr {
namespace {

// A frame and the slices after it stay within this; the slices get what the frame left.
constexpr double kFrameBudgetMs = 20;

struct WebRun {
  explicit WebRun(const Options& o) : options(o), script(o) {}
  Options options;
  RunScript script;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<WebWindow> window;
  std::unique_ptr<AudioDevice> audio;
  std::vector<double> frameMs;
  bool ended = false;
};

const WebRun* theRun = nullptr;

// The median, 99th percentile and longest of the frames' own times (the frame and the slices
// after it).
struct FrameFigures {
  std::size_t frames = 0;
  double median = 0, p99 = 0, longest = 0;
};
FrameFigures FiguresOf(std::vector<double> ms) {
  if (ms.empty()) return {};
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) {
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * (ms.size() - 1) + 0.5))];
  };
  return {ms.size(), at(0.5), at(0.99), ms.back()};
}

// `--frame-times`: the frames' figures and the work done in slices, once the run ends.
void PrintFrameTimes(const std::vector<double>& ms) {
  const FrameFigures f = FiguresOf(ms);
  if (f.frames == 0) return;
  std::fprintf(stderr,
               "frame times: %zu frames, median %.2f ms, 99th percentile %.2f ms, "
               "longest %.2f ms\n",
               f.frames, f.median, f.p99, f.longest);
  const BetweenFrames::Times slices = BetweenFrames::SliceTimes();
  std::fprintf(stderr,
               "slices between frames: %ld, longest %.2f ms, %ld over %.0f ms; scene "
               "preparations finished by waiting: %ld\n",
               slices.slices, slices.longestMs, slices.overBudget, BetweenFrames::kSliceBudgetMs,
               Engine::Current().preparationsFinishedByWaiting());
}

// The page's question "work": the same figures so far, as one JSON object.
std::string WorkFigures() {
  const FrameFigures f = theRun ? FiguresOf(theRun->frameMs) : FrameFigures{};
  const BetweenFrames::Times slices = BetweenFrames::SliceTimes();
  char line[400];
  std::snprintf(line, sizeof line,
                "{\"frames\":%zu,\"medianFrameMs\":%.2f,\"p99FrameMs\":%.2f,"
                "\"longestFrameMs\":%.2f,\"slices\":%ld,\"longestSliceMs\":%.2f,"
                "\"slicesOverBudget\":%ld,\"sliceBudgetMs\":%.1f,\"preparedByWaiting\":%ld}",
                f.frames, f.median, f.p99, f.longest, slices.slices, slices.longestMs,
                slices.overBudget, BetweenFrames::kSliceBudgetMs,
                Engine::Current().preparationsFinishedByWaiting());
  return line;
}

// The page's questions: "inspect" (the running scene as --inspect-at prints it), "work" (the
// frame and slice figures so far) and "where" (where the shown object of that name with a UI
// box is on the page, so a test can touch it).
std::string AnswerPage(const std::string& question, const std::string& name) {
  if (!Engine::Exists()) return "";
  if (question == "inspect") return ReadOutRunningScene();
  if (question == "work") return WorkFigures();
  if (question != "where") return "";
  for (Scene* scene : Engine::Current().scenes())
    for (SceneObject* o : scene->Objects())
      if (o->IsActive() && o->name() == name)
        if (const auto* box = o->Get<UiBox>()) {
          const UiBox::Rect r = box->CanvasRect();
          return WebPage::CanvasRectOnPage(r.x, r.y, r.width, r.height);
        }
  return "";
}

void Frame(WebRun& run, double delta) {
  if (run.ended) return;
  const double began = WebPage::NowMs();
  run.window->PumpEvents();
  run.script.BeforeFrame(Time::SecondsSinceLaunch() + delta);
  run.engine->Frame(delta);
  run.script.AfterFrame(std::cout);
  std::cout.flush();
  // Measured frames include their drawing, as a desktop frame's swap does.
  if (run.options.frameTimes) run.window->WaitForDrawing();
  BetweenFrames::Run(std::max(0.0, kFrameBudgetMs - (WebPage::NowMs() - began)));
  run.frameMs.push_back(WebPage::NowMs() - began);
  if (run.script.Ended()) {
    run.ended = true;
    if (run.options.frameTimes) PrintFrameTimes(run.frameMs);
    std::fprintf(stderr, "rigrally: the run has ended\n");
  }
}

}  // namespace

int RunGame(int argc, char** argv) {
  ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 2;
  }
  Options& options = parsed.options;
  if (!options.seed) options.seed = std::random_device{}();
  if (const std::string missing = MissingAssets(); !missing.empty()) {
    std::fprintf(stderr, "rigrally: %s\n", missing.c_str());
    return 1;
  }

  // The run lives as long as the page: the browser's event loop calls its frames.
  auto* run = new WebRun(options);
  theRun = run;
  run->engine = std::make_unique<Engine>();
  Prefs::Open(WebPage::SavesDir());
  Random::Seed(options.seed.value_or(1));
  RegisterGameContent();
  ConfigureAds(options);
  WebPage::ServeEngine();
  WebPage::AnswerPageQuestions(&AnswerPage);
  std::string error;
  run->window = WebWindow::Open(error);
  if (!run->window) {
    std::fprintf(stderr, "rigrally: %s\n", error.c_str());
    return 1;
  }
  // Web Audio: the page lets it sound from the player's first touch, click or key.
  run->audio = AudioDevice::Open(AudioMixer::Instance());
  run->engine->AddFrameStartHook([run] {
    WidgetInput::DispatchPointer();
    run->script.FrameStart();
  });
  run->engine->AddFrameEndHook([run] {
    if (!run->audio) AudioMixer::Instance().AdvanceHeadless(Time::UnscaledFrameSeconds());
    run->window->Render();
  });
  CreatePersistentServices();
  run->engine->StartScene(options.scene.value_or(0));
  WebPage::RunFrames([run](double delta) { Frame(*run, delta); });
  return 0;
}

}  // namespace rr
