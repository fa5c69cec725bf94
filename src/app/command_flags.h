#pragma once
// The game's flags as one table: the parser walks it, and the --help text and the manual page are
// written from it, so the three never disagree.
#include <span>
#include <string>

#include "app/command_line.h"

namespace rr {

struct Flag {
  enum class Takes {
    Nothing,   // --headless
    Word,      // --seed N or --seed=N
    Optional,  // --autoplay or --autoplay=RACES: a value only after '='
  };
  const char* name;   // "--seed"
  const char* value;  // what the value is called in the help ("N"); null when it takes none
  Takes takes;
  bool repeatable;        // "[--click NAME@S]..."
  const char* companion;  // a flag that only follows this one ("--at S" after --screenshot)
  const char* help;       // what it does, one sentence or a few, unwrapped
  // Stores the flag into the options; an error line ("--fps needs ...") when the value is bad.
  // `given` is false when a Word flag is last on the line or an Optional one has no '='.
  std::string (*apply)(Options& options, const std::string& value, bool given);
};

// Every flag of a game run, in the order the help lists them.
std::span<const Flag> Flags();
// The flag called `name` ("--seed"; "-h" is --help), or null.
const Flag* FindFlag(const std::string& name);

}  // namespace rr
