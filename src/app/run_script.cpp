/*
 * Plays a command line's timed actions into a run and decides when it ends. For each frame the
 * loop calls BeforeFrame with the time the frame will reach, FrameStart from the engine's
 * frame-start hook, then AfterFrame and Ended. Clicks, typing, back keys and inspections are
 * erased from their lists once handled, so each happens once; holds stay and are tested every
 * frame.
 */
#include "app/run_script.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "app/autoplay.h"
#include "app/command_line.h"
#include "platform/scene_readout.h"
#include "platform/services/input.h"
#include "platform/services/text_escape.h"
#include "platform/services/time.h"
#include "platform/ui/widgets.h"

namespace rr {
namespace {
// Summed frame times carry rounding errors: sixty steps of 1/60 may land just short of 1, and a
// moment at 1 s would then slip to the next frame.
constexpr double kMomentTolerance = 1e-9;

Key KeyOf(Options::Control control) {
  switch (control) {
    case Options::Control::Up:
      return Key::Accelerate;
    case Options::Control::Down:
      return Key::Brake;
    case Options::Control::Left:
      return Key::SteerLeft;
    case Options::Control::Right:
      return Key::SteerRight;
    case Options::Control::Nitro:
      return Key::Nitro;
    case Options::Control::Handbrake:
      break;
  }
  return Key::Handbrake;
}
}  // namespace

RunScript::RunScript(const Options& options)
    : inspections_(options.inspectAt),
      clicks_(options.clicks),
      backKeys_(options.backKeys),
      typing_(options.typing),
      holds_(options.holds),
      holding_(static_cast<std::size_t>(Key::Count), false) {
  // AfterFrame looks only at the front entry, so the earliest must come first.
  std::sort(inspections_.begin(), inspections_.end());
  if (options.autoplayRaces) autoplay_ = std::make_unique<Autoplay>(*options.autoplayRaces);
  // Without an end of its own, a run that only looks ends after the last scripted moment.
  end_ = options.seconds;
  // A given --seconds wins. A run with a driver, or with only clicks, keys or holds, gets no end
  // here.
  if (!end_ && !autoplay_ && (!inspections_.empty() || !options.screenshots.empty()))
    end_ = options.LastScriptedTime();
}

RunScript::~RunScript() = default;

void RunScript::FrameStart() {
  const double now = Time::SecondsSinceLaunch() + kMomentTolerance;
  std::erase_if(clicks_, [&](const auto& click) {
    if (click.second > now) return false;
    // A press that finds no button is reported and still dropped, not tried again in later frames.
    if (!ClickButtonNamed(click.first))
      std::fprintf(stderr, "rigrally: no active button named '%s' at %.3f s\n",
                   EscapeControls(click.first).c_str(), Time::SecondsSinceLaunch());
    return true;
  });
  std::erase_if(typing_, [&](const Options::TypedText& typed) {
    if (typed.at > now) return false;
    if (!TypeIntoTextFieldNamed(typed.field, typed.text))
      std::fprintf(stderr, "rigrally: no active input field named '%s' at %.3f s\n",
                   EscapeControls(typed.field).c_str(), Time::SecondsSinceLaunch());
    return true;
  });
  // The driver goes last, so it acts after this frame's scripted clicks and typing.
  if (autoplay_) autoplay_->Tick();
}

void RunScript::BeforeFrame(double frameEnd) {
  std::erase_if(backKeys_, [&](double at) {
    if (at > frameEnd + kMomentTolerance) return false;
    Input::PressKeyOnce(Key::Back);
    return true;
  });
  // A held control is set down every frame of its span (a window's keyboard writes every key
  // each frame) and let go once, in the first frame after it.
  std::vector<bool> held(holding_.size(), false);
  // The span includes its start but not its end: a hold from 1 to 2 covers frames ending at 1 s up
  // to just before 2 s. Overlapping holds of one control simply merge.
  for (const Options::Hold& hold : holds_)
    if (hold.from <= frameEnd + kMomentTolerance && frameEnd + kMomentTolerance < hold.to)
      held[static_cast<std::size_t>(KeyOf(hold.control))] = true;
  for (std::size_t k = 0; k < held.size(); ++k) {
    // Keys neither held now nor in the last frame are left alone, so the script does not overwrite
    // other input for them.
    if (held[k] || holding_[k]) Input::SetKey(static_cast<Key>(k), held[k]);
    holding_[k] = held[k];
  }
}

void RunScript::AfterFrame(std::ostream& out) {
  // Several inspections may fall due in one frame; each prints its own line.
  while (!inspections_.empty() &&
         inspections_.front() <= Time::SecondsSinceLaunch() + kMomentTolerance) {
    out << ReadOutRunningScene() << '\n' << std::flush;
    inspections_.erase(inspections_.begin());
  }
}

bool RunScript::failed() const {
  return autoplay_ && autoplay_->failed();
}

bool RunScript::Ended() const {
  return end_ && Time::SecondsSinceLaunch() + kMomentTolerance >= *end_;
}

}  // namespace rr
