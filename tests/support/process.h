/*
 * Spawns a program with its output sent to two files in a scratch directory, waits for it to end,
 * then reads both files back and deletes the directory. Because the output goes to files and not
 * pipes, a child that prints a lot cannot block while the parent is waiting. The directory is
 * named after the calling process, so runs in one process have to follow one another.
 */
#pragma once
// Runs the game's executable as a child process and collects what it printed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace rr::test {

struct ProcessResult {
  // Stays -1 when the program could not be started.
  int status = -1;
  std::string out, err;
};

// Runs argv[0] (a path) with the rest as its arguments. With `stopWhen`, the child is asked to
// stop (SIGTERM) once that holds, polled every 10 ms while it runs.
inline ProcessResult RunProgram(std::vector<std::string> argv,
                                const std::function<bool()>& stopWhen = {}) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("rr-run-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string outPath = (dir / "out").string(), errPath = (dir / "err").string();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // posix_spawn wants a null-terminated array of pointers; these point into argv's strings, which
  // must stay unchanged until the spawn.
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  ProcessResult result;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, raw.data(), environ) == 0) {
    int status = 0;
    if (stopWhen) {
      // WNOHANG makes waitpid return 0 while the child still runs, so a child that ends by itself
      // leaves the loop with its status already collected.
      while (waitpid(pid, &status, WNOHANG) == 0) {
        if (stopWhen()) {
          ::kill(pid, SIGTERM);
          waitpid(pid, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } else {
      waitpid(pid, &status, 0);
    }
    // Follows the shell's convention: exit code 3 gives 3, death by SIGTERM (15) gives 143.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  fs::remove_all(dir);
  return result;
}

inline ProcessResult RunGameBinary(const std::vector<std::string>& args,
                                   const std::function<bool()>& stopWhen = {}) {
  std::vector<std::string> argv{RR_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, stopWhen);
}

}  // namespace rr::test
