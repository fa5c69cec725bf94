// house_ads_server: serves a house-ads catalogue and its pictures over HTTPS on loopback, for
// demos of the game's house ads. Usage:
//   house_ads_server --ca-out FILE [--port N] [--mode ok|slow|error|bad-json|empty|broken]
// then run the game with --house-ads-host https://127.0.0.1:N --house-ads-ca FILE.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "house_ads_server.h"

namespace {
volatile std::sig_atomic_t stop = 0;
void OnSignal(int) {
  stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
  using rr::tools::CatalogueMode;
  std::string caOut, mode = "ok";
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--ca-out" && i + 1 < argc)
      caOut = argv[++i];
    else if (arg == "--port" && i + 1 < argc)
      port = std::atoi(argv[++i]);
    else if (arg == "--mode" && i + 1 < argc)
      mode = argv[++i];
    else {
      std::fprintf(stderr, "usage: house_ads_server --ca-out FILE [--port N] [--mode MODE]\n");
      return 2;
    }
  }
  if (caOut.empty()) {
    std::fprintf(stderr, "house_ads_server: --ca-out FILE is needed\n");
    return 2;
  }
  const struct {
    const char* name;
    CatalogueMode mode;
  } modes[] = {{"ok", CatalogueMode::Ok},
               {"slow", CatalogueMode::Slow},
               {"error", CatalogueMode::ServerError},
               {"bad-json", CatalogueMode::BadJson},
               {"empty", CatalogueMode::EmptyGames},
               {"broken", CatalogueMode::BrokenImages}};
  bool known = false;
  rr::tools::HouseAdsServer server(caOut, port);
  for (auto& m : modes)
    if (mode == m.name) {
      server.SetMode(m.mode);
      known = true;
    }
  if (!known) {
    std::fprintf(stderr, "house_ads_server: unknown mode '%s'\n", mode.c_str());
    return 2;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("%s\n", server.origin().c_str());
  std::fflush(stdout);
  while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
