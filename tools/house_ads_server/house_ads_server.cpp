#include "house_ads_server.h"

// The packaged library is built with OpenSSL, zlib and brotli support (its pkg-config flags).
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace rr::tools {
namespace {

// A self-signed certificate for 127.0.0.1 and localhost on a fresh P-256 key.
struct Credentials {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  // Both free functions accept null, so a pair left half made by an exception is released too.
  ~Credentials() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

// Stores the key and the certificate in `c` as soon as they exist, so a later throw leaves them to
// its destructor.
void MakeCredentials(Credentials& c) {
  c.key = EVP_EC_gen("P-256");
  if (!c.key) throw std::runtime_error("could not make a key");
  c.cert = X509_new();
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(c.cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c.cert), static_cast<long>(std::time(nullptr)));
  // Valid from an hour ago, so a client whose clock runs slightly behind still accepts it, until
  // seven days ahead.
  X509_gmtime_adj(X509_getm_notBefore(c.cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c.cert), 7 * 24 * 3600);
  X509_set_pubkey(c.cert, c.key);
  X509_NAME* name = X509_get_subject_name(c.cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, as a self-signed certificate needs.
  X509_set_issuer_name(c.cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, c.cert, c.cert, nullptr, nullptr, 0);
  // Clients match the host against subjectAltName, where an address needs an IP entry of its own.
  // CA:TRUE and keyCertSign let the certificate act as its own authority when a client loads it as
  // a CA file.
  const char* extensions[][2] = {{"subjectAltName", "IP:127.0.0.1,DNS:localhost"},
                                 {"basicConstraints", "critical,CA:TRUE"},
                                 {"keyUsage", "critical,digitalSignature,keyCertSign"}};
  for (auto& e : extensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, e[0], e[1]);
    if (!ext) throw std::runtime_error("could not make a certificate extension");
    X509_add_ext(c.cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers the fields and extensions set above.
  if (!X509_sign(c.cert, c.key, EVP_sha256())) throw std::runtime_error("could not sign");
}

// Writes the certificate alone; the private key stays in memory.
void WritePem(X509* cert, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) throw std::runtime_error("cannot write " + path);
  PEM_write_X509(f, cert);
  std::fclose(f);
}

std::string Png(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4));
  for (int i = 0; i < width * height; ++i) {
    pixels[i * 4 + 0] = r;
    pixels[i * 4 + 1] = g;
    // Blue grows by one per column, so the picture is not one flat colour: a 64-wide banner
    // starting at 40 runs from 40 to 103.
    pixels[i * 4 + 2] = static_cast<unsigned char>(b + (i % width));
    pixels[i * 4 + 3] = 255;
  }
  std::string out;
  // The encoder hands its bytes to a callback, which appends them to `out` through the context
  // pointer.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
      },
      &out, width, height, 4, pixels.data(), width * 4);
  return out;
}

}  // namespace

struct HouseAdsServer::Impl {
  explicit Impl(HouseAdsServer& owner) : self(owner) {}
  HouseAdsServer& self;
  Credentials credentials;
  std::unique_ptr<httplib::Server> server;
  std::string bannerPng, featurePng;

  void Route();
  // The start of a redirect chain for `path`: `hopsLeft` hops (-1: as many as set) through
  // /hop/N on this server, then to the redirect target (this server unless set) under /moved.
  void Redirect(const std::string& path, int hopsLeft, httplib::Response& res) const;
  // The catalogue as the mode says, always the good one under /moved.
  void AnswerCatalogue(const httplib::Request& req, httplib::Response& res) const;
  void AnswerPicture(const httplib::Request& req, httplib::Response& res) const;
};

HouseAdsServer::HouseAdsServer(const std::string& caFile, int port, Transport transport)
    : impl_(std::make_unique<Impl>(*this)), transport_(transport) {
  MakeCredentials(impl_->credentials);
  WritePem(impl_->credentials.cert, caFile);
  if (transport == Transport::Https)
    impl_->server =
        std::make_unique<httplib::SSLServer>(impl_->credentials.cert, impl_->credentials.key);
  else
    impl_->server = std::make_unique<httplib::Server>();
  impl_->bannerPng = Png(64, 16, 200, 40, 40);
  impl_->featurePng = Png(32, 48, 40, 200, 40);
  impl_->Route();

  auto& server = *impl_->server;
  // Port 0 asks the system for a free port. Either way a failed bind leaves port_ at or below
  // zero, which the check below turns into an exception.
  port_ = port ? (server.bind_to_port("127.0.0.1", port) ? port : -1)
               : server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("could not bind the house-ads server");
  // Binding before the thread starts lets a failure reach the caller, and port_ is settled before
  // a handler builds a URL from it. The wait below means the server is already running when the
  // constructor returns.
  thread_ = std::thread([this] { impl_->server->listen_after_bind(); });
  while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HouseAdsServer::Impl::Route() {
  // For /hop/2/images/banner.png the first group is 2 and the second /images/banner.png, the path
  // the chain finally leads to.
  server->Get(R"(/hop/(\d+)(/.*))", [this](const httplib::Request& req, httplib::Response& res) {
    self.Record(req.path);
    Redirect(req.matches[2], std::stoi(req.matches[1]), res);
  });
  server->Get(
      R"((/moved)?/admin_dashboard/admin/api/get_android_games/.*)",
      [this](const httplib::Request& req, httplib::Response& res) { AnswerCatalogue(req, res); });
  server->Get(
      R"((/moved)?/images/(.*))",
      [this](const httplib::Request& req, httplib::Response& res) { AnswerPicture(req, res); });
}

// With 3 hops set, the first answer points to /hop/2, that one to /hop/1, and that one to /moved
// on the target: three redirects in all. A count of 0 or 1 goes straight to /moved.
void HouseAdsServer::Impl::Redirect(const std::string& path, int hopsLeft,
                                    httplib::Response& res) const {
  std::string target;
  {
    // Target and hop count are read under one lock so they belong to the same SetRedirect call.
    std::lock_guard lock(self.mutex_);
    target = self.redirectTarget_.empty() ? self.origin() : self.redirectTarget_;
    if (hopsLeft < 0) hopsLeft = self.redirectHops_;
  }
  res.status = 302;
  res.set_header("Location", hopsLeft <= 1
                                 ? target + "/moved" + path
                                 : self.origin() + "/hop/" + std::to_string(hopsLeft - 1) + path);
}

void HouseAdsServer::Impl::AnswerCatalogue(const httplib::Request& req,
                                           httplib::Response& res) const {
  self.Record(req.path);
  const bool moved = req.path.rfind("/moved/", 0) == 0;
  const std::string images = self.origin() + "/images/";
  std::string banner = images + "banner.png", feature = images + "feature.png";
  // A path under /moved ignores the mode; otherwise RedirectCatalogue would send the client round
  // without end.
  switch (moved ? CatalogueMode::Ok : self.mode_.load()) {
    case CatalogueMode::Slow:
      // After the delay the good catalogue follows; the wait ends early if the server is being
      // destroyed.
      self.SleepFor(self.slowMs_);
      break;
    case CatalogueMode::ServerError:
      res.status = 500;
      res.set_content(R"({"response":"error","games":[]})", "application/json");
      return;
    case CatalogueMode::BadJson:
      res.set_content("<html>Service unavailable</html>", "text/html");
      return;
    case CatalogueMode::NotAnObject:
      res.set_content(R"([{"games":[]}])", "application/json");
      return;
    case CatalogueMode::EmptyGames:
      res.set_content(R"({"response":"success","games":[]})", "application/json");
      return;
    case CatalogueMode::NoGames:
      res.set_content(R"({"response":"success"})", "application/json");
      return;
    case CatalogueMode::Huge:
      // Valid JSON after 3 MiB of leading spaces, so its size is the only thing unusual about it.
      res.set_content(std::string(3u << 20, ' ') + "{}", "application/json");
      return;
    case CatalogueMode::BrokenBanner:
      banner = images + "broken.png";
      break;
    case CatalogueMode::MissingBanner:
      // AnswerPicture knows no such name and answers 404.
      banner = images + "missing.png";
      break;
    case CatalogueMode::BrokenImages:
      banner = feature = images + "broken.png";
      break;
    case CatalogueMode::RedirectCatalogue:
      return Redirect(req.path, -1, res);
    // These modes keep the catalogue's content good: Padded changes its spacing below, and
    // RedirectPictures acts in AnswerPicture.
    case CatalogueMode::Ok:
    case CatalogueMode::Padded:
    case CatalogueMode::RedirectPictures:
      break;
  }
  // The ?portrait query gives the portrait picture a URL of its own, yet the same file answers,
  // since req.path leaves the query out. The first game carries an extra field and the second
  // lacks most of them.
  const std::string body =
      R"({"response":"success","games":[)"
      R"({"game_name":"Sky Hopper","apple_link":"https://apps.example/sky",)"
      R"("google_link":"https://play.example/sky","huwaie_link":"https://h.example/sky",)"
      R"("logo_landscape":")" +
      banner + R"(","logo_potrait":")" + banner + R"(?portrait","feature_landscape":")" + feature +
      R"(","feature_potrait":")" + feature +
      R"(?portrait","extra":7},)"
      R"({"game_name":"Second","google_link":"https://play.example/second"}]})";
  // Puts 8192 bytes of whitespace (2048 times 4) after the opening brace. substr(1) drops the
  // body's own brace, so the result is still valid JSON with the same content.
  if (!moved && self.mode_ == CatalogueMode::Padded) {
    std::string padding;
    for (int i = 0; i < 2048; ++i) padding += "\n\t\r ";
    res.set_content("{" + padding + body.substr(1), "application/json");
    return;
  }
  res.set_content(body, "application/json");
}

void HouseAdsServer::Impl::AnswerPicture(const httplib::Request& req,
                                         httplib::Response& res) const {
  self.Record(req.path);
  // An empty first group means the path has no /moved in front; without that test a redirected
  // picture would be redirected again.
  if (req.matches[1].length() == 0 && self.mode_ == CatalogueMode::RedirectPictures)
    return Redirect(req.path, -1, res);
  const std::string name = req.matches[2];
  // broken.png starts with the real PNG signature, so it passes a check of the first bytes and
  // fails when decoded.
  if (name == "banner.png")
    res.set_content(bannerPng, "image/png");
  else if (name == "feature.png")
    res.set_content(featurePng, "image/png");
  else if (name == "broken.png")
    res.set_content("\x89PNG\r\n\x1a\n not really", "image/png");
  else
    res.status = 404;
}

HouseAdsServer::~HouseAdsServer() {
  {
    // Set under the mutex so that a handler about to sleep in SleepFor cannot miss the
    // notification. Waking it first keeps stop and join from waiting out a slow answer.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  impl_->server->stop();
  if (thread_.joinable()) thread_.join();
}

// Takes no lock, because Redirect calls it with the mutex already held.
std::string HouseAdsServer::origin() const {
  return (transport_ == Transport::Https ? "https://127.0.0.1:" : "http://127.0.0.1:") +
         std::to_string(port_);
}

// An empty target means this server itself.
void HouseAdsServer::SetRedirect(std::string target, int hops) {
  std::lock_guard lock(mutex_);
  redirectTarget_ = std::move(target);
  redirectHops_ = hops;
}

bool HouseAdsServer::running() const {
  return impl_->server->is_running();
}

void HouseAdsServer::Record(const std::string& path) {
  std::lock_guard lock(mutex_);
  requests_.push_back(path);
}

void HouseAdsServer::SleepFor(int ms) {
  std::unique_lock lock(mutex_);
  // Waiting releases the mutex, so other handlers can still record requests. The predicate covers
  // spurious wake-ups and a stop that came before the wait.
  stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// Returns a copy, which later requests do not change.
std::vector<std::string> HouseAdsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Matches on the start of the path, so whatever follows kCataloguePath makes no difference.
int HouseAdsServer::CatalogueRequests() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& r : requests_)
    if (r.rfind(kCataloguePath, 0) == 0) ++n;
  return n;
}

void HouseAdsServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

}  // namespace rr::tools
