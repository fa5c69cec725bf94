#pragma once
// A house-ads catalogue server for tests and demos: HTTPS on loopback with a certificate made
// when it starts (or, to show that nothing talks to it, plain HTTP), serving a catalogue of
// games and their PNG pictures, and able to misbehave in the ways a real server can (slow
// answers, error statuses, bad JSON, no games, broken pictures, oversized bodies, control
// characters in the body, redirects to wherever it is told).
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rr::tools {

enum class CatalogueMode {
  Ok,             // two games, pictures served
  Slow,           // the catalogue answers after slowMs
  ServerError,    // status 500 with a JSON body
  BadJson,        // a body that is not JSON
  NotAnObject,    // JSON, but an array at the top
  EmptyGames,     // "games": []
  NoGames,        // no "games" key
  BrokenBanner,   // the banner picture is not a picture
  MissingBanner,  // the banner picture answers 404
  BrokenImages,   // neither picture decodes
  Huge,           // a catalogue body far above any sensible size
  Padded,         // the Ok catalogue after 8 KiB of JSON whitespace (newlines, tabs, returns)
  // Redirects (see SetRedirect): the catalogue, or the pictures of an Ok catalogue.
  RedirectCatalogue,
  RedirectPictures,
};

enum class Transport { Https, PlainHttp };

class HouseAdsServer {
 public:
  // Starts on 127.0.0.1 at a free port and writes its certificate (PEM) to caFile.
  explicit HouseAdsServer(const std::string& caFile, int port = 0,
                          Transport transport = Transport::Https);
  ~HouseAdsServer();
  HouseAdsServer(const HouseAdsServer&) = delete;

  std::string origin() const;  // "https://127.0.0.1:PORT" ("http://..." over plain HTTP)
  int port() const { return port_; }
  bool running() const;

  void SetMode(CatalogueMode mode) { mode_ = mode; }
  void SetSlowMs(int ms) { slowMs_ = ms; }
  // In the redirect modes a request for PATH is sent on through `hops` redirects in all, the
  // last one to TARGET/moved/PATH (TARGET: scheme://host:port; empty: this server), where it
  // is answered as in the Ok mode. The hops between go through this server's /hop/ paths.
  void SetRedirect(std::string target, int hops = 1);
  // The paths requested so far, in order.
  std::vector<std::string> requests() const;
  int CatalogueRequests() const;
  void ClearRequests();

 private:
  struct Impl;
  void Record(const std::string& path);
  // Sleeps up to ms, ending early when the server stops.
  void SleepFor(int ms);

  std::unique_ptr<Impl> impl_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<CatalogueMode> mode_{CatalogueMode::Ok};
  std::atomic<int> slowMs_{6000};
  Transport transport_;
  std::string redirectTarget_;  // under mutex_
  int redirectHops_ = 1;        // under mutex_
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<std::string> requests_;
};

// The catalogue path the game asks for, before "<game>/<store>".
inline constexpr const char* kCataloguePath = "/admin_dashboard/admin/api/get_android_games/";

}  // namespace rr::tools
