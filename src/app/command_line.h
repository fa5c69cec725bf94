#pragma once
// The command line of rigrally.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rr {

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  std::string dataDir;           // empty: the default data directory
  std::optional<unsigned> seed;  // absent: drawn from the system's entropy at launch
  int fps = 60;
  std::optional<double> seconds;
  std::optional<int> scene;
  std::vector<double> inspectAt;
  std::vector<std::pair<std::string, double>> clicks;  // button name, time
  std::vector<double> backKeys;
  struct TypedText {
    std::string field;  // input field name
    std::string text;
    double at;
  };
  std::vector<TypedText> typing;
  // `--hold CONTROL@S-E`: a driving control held from S to E (seconds since launch).
  enum class Control { Up, Down, Left, Right, Nitro, Handbrake };
  struct Hold {
    Control control;
    double from, to;
  };
  std::vector<Hold> holds;
  std::optional<int> autoplayRaces;
  // Window runs: its size, full screen, and the frame-time summary printed at the end.
  int windowWidth = 1280, windowHeight = 720;
  bool fullscreen = false;
  bool frameTimes = false;
  int frameTimesLast = 0;  // --frame-times=N: only the last N frames (0: all)
  // `--screenshot FILE --at S`: pictures of the frames at those moments.
  std::vector<std::pair<std::string, double>> screenshots;
  std::string ads;           // --ads settings of the simulated ad network; empty: the defaults
  std::string houseAdsHost;  // scheme://host[:port] of the house-ads catalogue server
  std::string houseAdsCa;    // PEM file of a further certificate to trust for it

  // `rigrally prefs ...`: the words after "prefs".
  bool prefsCommand = false;
  std::vector<std::string> prefsArgs;

  // The last moment the run has to reach for its inspections and scripted input.
  double LastScriptedTime() const;
};

struct ParsedCommandLine {
  Options options;
  std::string error;    // one line; empty when the command line is good
  std::string warning;  // one line about a good but doubtful command line; may be empty
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// What --help prints: the synopsis and every flag, from the flag table.
std::string HelpText();
// What --version prints: "rigrally 1.2.3" and the licence, a few lines.
std::string VersionText();
// The manual page rigrally(6), in man's own markup, from the same table as the help.
std::string ManPageText();

}  // namespace rr
