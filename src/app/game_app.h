#pragma once

namespace rr {

// The whole program: parses the command line, then runs the game or a tool command.
int RunGame(int argc, char** argv);

}  // namespace rr
