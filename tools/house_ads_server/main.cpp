// house_ads_server: serves a house-ads catalogue and its pictures over HTTPS on loopback, for
// demos of the game's house ads. Usage:
//   house_ads_server --ca-out FILE [--port N] [--plain-http]
//                    [--mode ok|slow|error|bad-json|empty|broken|padded|redirect|redirect-pictures]
//                    [--redirect-to scheme://HOST:PORT] [--hops N]
// then run the game with --house-ads-host https://127.0.0.1:N --house-ads-ca FILE. The game
// refuses a plain-HTTP server, and follows redirects only to https on the same host.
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
  std::string caOut, mode = "ok", redirectTo;
  int port = 0, hops = 1;
  bool plain = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--ca-out" && i + 1 < argc)
      caOut = argv[++i];
    else if (arg == "--port" && i + 1 < argc)
      port = std::atoi(argv[++i]);
    else if (arg == "--mode" && i + 1 < argc)
      mode = argv[++i];
    else if (arg == "--plain-http")
      plain = true;
    else if (arg == "--redirect-to" && i + 1 < argc)
      redirectTo = argv[++i];
    else if (arg == "--hops" && i + 1 < argc)
      hops = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr,
                   "usage: house_ads_server --ca-out FILE [--port N] [--plain-http] [--mode MODE]"
                   " [--redirect-to ORIGIN] [--hops N]\n");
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
               {"broken", CatalogueMode::BrokenImages},
               {"padded", CatalogueMode::Padded},
               {"redirect", CatalogueMode::RedirectCatalogue},
               {"redirect-pictures", CatalogueMode::RedirectPictures}};
  bool known = false;
  rr::tools::HouseAdsServer server(
      caOut, port, plain ? rr::tools::Transport::PlainHttp : rr::tools::Transport::Https);
  server.SetRedirect(redirectTo, hops);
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
