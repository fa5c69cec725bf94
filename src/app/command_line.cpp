#include "app/command_line.h"

#include <algorithm>

#include "app/command_flags.h"
#include "app/readouts_past_end.h"
#include "platform/services/text_escape.h"

namespace rr {
namespace {

// One line, whatever the arguments it quotes hold.
std::string ErrorLine(const std::string& message) {
  return "rigrally: " + EscapeControls(message) + " (see rigrally --help)";
}

// `rigrally prefs ...`: every word but --data-dir goes to the prefs command.
std::string ParsePrefsWords(const std::vector<std::string>& args, Options& o) {
  o.prefsCommand = true;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--data-dir" || arg.rfind("--data-dir=", 0) == 0) {
      const bool inlineValue = arg != "--data-dir";
      const bool given = inlineValue || i + 1 < args.size();
      const std::string value = inlineValue ? arg.substr(11) : given ? args[++i] : "";
      if (std::string error = FindFlag("--data-dir")->apply(o, value, given); !error.empty())
        return error;
    } else {
      o.prefsArgs.push_back(arg);
    }
  }
  return {};
}

// One word of a game run's command line, and the next word when the flag takes it: "--seed 4",
// "--seed=4", "--autoplay", "--autoplay=3". Moves `i` past what it used.
std::string ParseFlag(const std::vector<std::string>& args, std::size_t& i, Options& o) {
  std::string name = args[i], value;
  bool inlineValue = false;
  if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
    value = name.substr(eq + 1);
    name = name.substr(0, eq);
    inlineValue = true;
  }
  const Flag* flag = FindFlag(name);
  if (!flag) return "unknown argument '" + args[i] + "'";
  bool given = inlineValue;
  switch (flag->takes) {
    case Flag::Takes::Nothing:
      if (inlineValue) return std::string(flag->name) + " takes no value";
      break;
    case Flag::Takes::Word:
      if (!inlineValue && i + 1 < args.size()) {
        value = args[++i];
        given = true;
      }
      break;
    case Flag::Takes::Optional:
      break;
  }
  return flag->apply(o, value, given);
}

// What no single flag can tell: every --screenshot has its --at.
std::string CheckWholeLine(const Options& o) {
  for (auto& shot : o.screenshots)
    if (shot.second < 0) return "--screenshot " + shot.first + " needs --at SECONDS";
  return {};
}

}  // namespace

// A hold counts by its end, so its release is covered too: a click at 4 and a hold from 2 to 9
// give 9. With nothing scripted the result is 0.
double Options::LastScriptedTime() const {
  double last = 0;
  for (double t : inspectAt) last = std::max(last, t);
  for (auto& c : clicks) last = std::max(last, c.second);
  for (double t : backKeys) last = std::max(last, t);
  for (auto& t : typing) last = std::max(last, t.at);
  for (auto& h : holds) last = std::max(last, h.to);
  for (auto& shot : screenshots) last = std::max(last, shot.second);
  return last;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine result;
  Options& o = result.options;
  std::string error;
  if (!args.empty() && args[0] == "prefs") {
    error = ParsePrefsWords(args, o);
  } else {
    for (std::size_t i = 0; i < args.size() && error.empty(); ++i) error = ParseFlag(args, i, o);
    if (error.empty()) error = CheckWholeLine(o);
  }
  if (!error.empty()) {
    result.error = ErrorLine(error);
    return result;
  }
  if (!o.prefsCommand) result.warning = ReadoutsPastEndWarning(o);
  return result;
}

}  // namespace rr
