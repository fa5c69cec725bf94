// House ads against our own HTTPS catalogue server on loopback: one catalogue per run, the
// address per storefront, the banner in later scenes without traffic, the full-screen ad and
// its fallback, click-through links, and every kind of bad answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "ads/ads_controller.h"
#include "ads/self_ads.h"
#include "house_ads_server.h"
#include "platform/adsdk/ad_network.h"
#include "platform/net/http_client.h"
#include "platform/objects/scenes.h"
#include "platform/services/log.h"
#include "scenes/game_content.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using tools::CatalogueMode;
using tools::HouseAdsServer;

const char* const kBannerSlot = "HouseAdsCanvas/HouseAdBanner";
const char* const kFullscreenSlot = "HouseAdsCanvas/HouseAdFullscreen";

class HouseAdsTest : public ::testing::Test {
 protected:
  HouseAdsTest() : server((dir.path() / "ca.pem").string()) {}

  void SetUp() override {
    HttpClient::SetExtraCaFile((dir.path() / "ca.pem").string());
    adsdk::AdNetworkSettings off;
    off.off = true;
    adsdk::AdNetwork::Instance().Configure(off);
    Platform::SetAddressOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    RegisterGameContent();
    SetHouseAdsHost(server.origin());
  }
  void TearDown() override {
    Platform::SetAddressOpener({});
    HttpClient::SetExtraCaFile("");
    SetHouseAdsHost("");
  }

  // The services as the boot path makes them, with this test's storefront, then a scene.
  void Launch(int scene = kMenuScene, store storefront = store::googleplay) {
    CreatePersistentServices();
    SelfAds::instance->onlineStores = storefront;
    h.engine().StartScene(scene);
  }
  SelfAds& ads() { return *SelfAds::instance; }

  // Runs frames until `done` holds or `seconds` of wall-clock time have passed; the picture
  // downloads run on worker threads in real time. A wait, not a measure: a loopback download
  // takes a few milliseconds, so the bound is far above what a loaded machine needs.
  bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      h.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Enough frames for both downloads of a working catalogue to have been tried.
  void SettleDownloads() {
    RunUntil([&] { return ads().interstialLoaded; }, 3);
    h.Advance(0.2);
  }
  // A scene change, and the catalogue request its start made answered (or given up).
  void Load(int scene) {
    Scenes::Switch(scene);
    h.Advance(0.1);
    RunUntil([&] { return !ads().isCatalogueRequested; });
  }

  test::TempDir dir;
  HouseAdsServer server;
  test::Harness h;
  std::vector<std::string> opened;
};

TEST(StoreID, EachStorefrontHasItsIdentifierAndUnknownOnesThePlayStore) {
  const std::pair<int, const char*> cases[] = {
      {0, "play-store"}, {1, "play-store"},   {2, "huawei-store"},  {3, "oppo-store"},
      {4, "mi-store"},   {5, "amazon-store"}, {6, "samsung-store"}, {7, "portal-store"},
      {8, "play-store"}, {-1, "play-store"}};
  test::Harness h;
  SceneObject& o = h.scene().CreateObject("SelfAds");
  auto& ads = o.Add<SelfAds>("https://127.0.0.1:1");
  for (auto [value, id] : cases) {
    ads.onlineStores = static_cast<store>(value);
    EXPECT_EQ(ads.getStoreID(), id) << value;
  }
  EXPECT_EQ(ads.url, "https://127.0.0.1:1/admin_dashboard/admin/api/get_android_games/");
}

TEST_F(HouseAdsTest, OneCatalogueRequestThenTheBannerInEveryLaterSceneWithoutTraffic) {
  LogCapture log;
  Launch(kMenuScene, store::applestore);
  ASSERT_TRUE(RunUntil([&] { return ads().bannerLoaded; }));
  SettleDownloads();

  const std::string path = std::string(tools::kCataloguePath) + "rig-rally/play-store";
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{path, "/images/banner.png", "/images/feature.png"}));
  // The house-ads lines in order (the menu writes its own first-run line before them, and the
  // frames that run while the request waits may log lines of their own between them).
  const auto& lines = log.lines();
  const auto check = std::find(lines.begin(), lines.end(), "net check");
  ASSERT_NE(check, lines.end());
  const auto address = std::find(check, lines.end(), server.origin() + path);
  ASSERT_NE(address, lines.end()) << "the address, with no closing slash";
  const auto body = std::find_if(address, lines.end(), [](const std::string& line) {
    return line.rfind(R"({"response":"success","games":[)", 0) == 0;
  });
  ASSERT_NE(body, lines.end()) << "the body";
  EXPECT_NE(std::find(body, lines.end(), "in landscape ort"), lines.end());

  ASSERT_TRUE(h.Active(kBannerSlot));
  const SpriteRef sprite = h.Get(kBannerSlot).Get<Image>()->sprite;
  ASSERT_TRUE(sprite && sprite->texture);
  EXPECT_EQ(sprite->texture->width, 64);
  EXPECT_EQ(sprite->rect.width, 64);
  EXPECT_EQ(sprite->rect.height, 16);
  EXPECT_EQ(sprite->pivotX, 0);
  EXPECT_EQ(sprite->pivotY, 0);
  EXPECT_FLOAT_EQ(sprite->pixelsPerUnit, 0.01f);
  EXPECT_EQ(ads().InterstialSprite->texture->height, 48);
  EXPECT_FALSE(h.Active(kFullscreenSlot)) << "the full-screen ad shows only on request";

  for (int scene : {kFirstThemeScene, kMenuScene, kStuntScene}) {
    SCOPED_TRACE(scene);
    Load(scene);
    EXPECT_TRUE(h.Active(kBannerSlot));
    EXPECT_EQ(h.Get(kBannerSlot).Get<Image>()->sprite, sprite);
  }
  EXPECT_EQ(server.requests().size(), 3u) << "no further traffic";
}

TEST_F(HouseAdsTest, TheCatalogueAddressEndsWithTheGameAndTheStorefront) {
  const std::pair<int, const char*> cases[] = {
      {0, "play-store"},    {1, "play-store"},   {2, "huawei-store"},
      {3, "oppo-store"},    {4, "mi-store"},     {5, "amazon-store"},
      {6, "samsung-store"}, {7, "portal-store"}, {12, "play-store"}};
  for (auto [value, id] : cases) {
    SCOPED_TRACE(value);
    server.ClearRequests();
    test::Harness local;
    RegisterGameContent();  // each engine holds its own scene table
    CreatePersistentServices();
    SelfAds::instance->onlineStores = static_cast<store>(value);
    local.engine().StartScene(kFirstThemeScene);
    local.Frame();
    while (SelfAds::instance->isCatalogueRequested) local.Frame();
    // A picture the case before asked for may still arrive after the clearing: look for the
    // catalogue's request among them.
    const std::vector<std::string> requests = server.requests();
    const auto catalogue = std::find_if(
        requests.begin(), requests.end(),
        [](const std::string& request) { return request.rfind(tools::kCataloguePath, 0) == 0; });
    ASSERT_NE(catalogue, requests.end());
    EXPECT_EQ(*catalogue, std::string(tools::kCataloguePath) + "rig-rally/" + id);
  }
}

TEST_F(HouseAdsTest, PortraitBuildsUseThePortraitPictures) {
  CreatePersistentServices();
  SelfAds::instance->isLandscapeOrientation = false;
  LogCapture log;
  h.engine().StartScene(kMenuScene);
  SettleDownloads();
  EXPECT_FALSE(log.Contains("in landscape ort"));
  EXPECT_EQ(server.requests().at(1), "/images/banner.png") << "query strings are not paths";
  EXPECT_TRUE(ads().bannerLoaded && ads().interstialLoaded);
}

TEST_F(HouseAdsTest, EachClickOpensOneLinkWithTheSlotAndTheStorefront) {
  Launch(kMenuScene, store::samsungstore);
  SettleDownloads();
  ASSERT_TRUE(ads().interstialLoaded);

  h.Get(kBannerSlot).Get<Button>()->Press();
  EXPECT_EQ(opened, std::vector<std::string>{"https://play.example/sky/banner/samsung-store"});

  // Map selection opened three times prepares the slot three times; one click, one link.
  for (int i = 0; i < 3; ++i) ads().loadAdsInterstial();
  ads().requestAdsInterstial();
  ads().requestAdsInterstial();
  ASSERT_TRUE(h.Active(kFullscreenSlot));
  EXPECT_EQ(h.Get(kFullscreenSlot).Get<Image>()->sprite, ads().InterstialSprite);
  opened.clear();
  h.Get(kFullscreenSlot).Get<Button>()->Press();
  EXPECT_EQ(opened, std::vector<std::string>{"https://play.example/sky/feature/samsung-store"});
  EXPECT_FALSE(h.Active(kFullscreenSlot)) << "a click-through hides the full-screen slot";

  // The banner of a later scene is bound once too.
  Load(kMenuScene);
  opened.clear();
  h.Get(kBannerSlot).Get<Button>()->Press();
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(HouseAdsTest, TheExitPanelSlotIsPreparedOnlyAlongWithAFullScreenSlot) {
  Launch();
  SettleDownloads();
  SceneObject& exit = h.scene().CreateObject("ExitPanelAd");
  auto& exitImage = exit.Add<Image>();
  auto& exitButton = exit.Add<Button>();
  exit.SetActive(false);  // as the menu builds it: hidden until it has a picture
  ads().exitPanelInterstitialAd = &exit;

  const Ref<SceneObject> fullscreen = ads().InterstialImage;
  ads().InterstialImage = nullptr;
  ads().loadAdsInterstial();
  ads().requestAdsInterstial();
  EXPECT_FALSE(exitImage.sprite) << "nothing at all without the scene's full-screen slot";
  EXPECT_FALSE(exit.ActiveFlag());
  exitButton.Press();
  EXPECT_TRUE(opened.empty());

  ads().InterstialImage = fullscreen;
  ads().loadAdsInterstial();
  EXPECT_EQ(exitImage.sprite, ads().InterstialSprite);
  EXPECT_TRUE(exit.ActiveFlag()) << "the exit panel shows its slot from now on";
  EXPECT_FALSE(h.Active(kFullscreenSlot)) << "prepared, not shown";
  exitButton.Press();
  EXPECT_EQ(opened, std::vector<std::string>{"https://play.example/sky/feature/play-store"});
}

TEST_F(HouseAdsTest, TheFullScreenSlotHasItsOwnCloseButton) {
  Launch();
  SettleDownloads();
  ads().ShowIntersitialAd();
  ASSERT_TRUE(h.Active(kFullscreenSlot));
  EXPECT_TRUE(h.Click("HouseAdCloseButton"));
  EXPECT_FALSE(h.Active(kFullscreenSlot));
  EXPECT_TRUE(opened.empty());
}

TEST_F(HouseAdsTest, WithoutANetworkInterstitialTheCheckShowsTheHouseAdAndAnswersFalse) {
  Launch();
  SettleDownloads();
  ASSERT_TRUE(AdsController::Instance);
  EXPECT_FALSE(AdsController::Instance->IsInterstitialAdLoaded());
  EXPECT_TRUE(h.Active(kFullscreenSlot));

  h.Get(kFullscreenSlot).SetActive(false);
  Platform::SetReachability(Reachability::Unreachable);
  EXPECT_FALSE(AdsController::Instance->IsInterstitialAdLoaded());
  EXPECT_FALSE(h.Active(kFullscreenSlot)) << "offline, not even the house ad";
}

TEST_F(HouseAdsTest, BeforeThePictureIsReadyNoFullScreenAdAppears) {
  server.SetMode(CatalogueMode::BrokenImages);
  Launch();
  SettleDownloads();
  ads().requestAdsInterstial();
  ads().ShowIntersitialAd();
  EXPECT_FALSE(AdsController::Instance->IsInterstitialAdLoaded());
  EXPECT_FALSE(h.Active(kFullscreenSlot));
}

TEST_F(HouseAdsTest, UnreachableInternetMakesNoRequestAndKeepsTheBannerHidden) {
  Platform::SetReachability(Reachability::Unreachable);
  LogCapture log;
  Launch();
  h.Advance(0.5);
  Load(kFirstThemeScene);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(log.Contains("net check"));
  EXPECT_FALSE(h.Active(kBannerSlot));
}

// A failed catalogue leaves the service as it was: the next scene start asks again.
TEST_F(HouseAdsTest, AFailedCatalogueIsAskedForAgainAtTheNextSceneStart) {
  const CatalogueMode modes[] = {CatalogueMode::ServerError, CatalogueMode::BadJson,
                                 CatalogueMode::NotAnObject, CatalogueMode::Huge};
  server.SetMode(modes[0]);
  Launch();
  h.Frame();
  RunUntil([&] { return !ads().isCatalogueRequested; });
  int expected = 1;
  for (CatalogueMode mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    server.SetMode(mode);
    Load(kMenuScene);
    ++expected;
    EXPECT_EQ(server.CatalogueRequests(), expected);
    EXPECT_FALSE(ads().player);
    EXPECT_FALSE(ads().isBannerLoadingStarted || ads().bannerLoaded || ads().interstialLoaded);
    EXPECT_FALSE(h.Active(kBannerSlot));
  }
  server.SetMode(CatalogueMode::Ok);
  Load(kMenuScene);
  EXPECT_TRUE(RunUntil([&] { return ads().bannerLoaded; }));
}

// Not in clear text, not from another host: a plain-HTTP catalogue server is never asked, and a
// catalogue that redirects there is no catalogue; a redirect within the server is followed.
TEST_F(HouseAdsTest, TheCatalogueComesOverHttpsFromItsOwnHostOnly) {
  test::TempDir plainDir;
  HouseAdsServer plain((plainDir.path() / "ca.pem").string(), 0, tools::Transport::PlainHttp);
  const struct {
    const char* what;
    bool plainHost;
    std::string redirectTo;  // with the https server redirecting; empty: it does not
    bool loaded;
  } cases[] = {{"a plain-HTTP host", true, "", false},
               {"a redirect to plain HTTP", false, plain.origin(), false},
               {"a redirect to another name", false,
                "https://localhost:" + std::to_string(server.port()), false},
               {"a redirect within the server", false, server.origin(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.ClearRequests();
    server.SetMode(c.redirectTo.empty() ? CatalogueMode::Ok : CatalogueMode::RedirectCatalogue);
    server.SetRedirect(c.redirectTo, 2);
    SetHouseAdsHost(c.plainHost ? plain.origin() : server.origin());
    test::Harness local;
    RegisterGameContent();  // each engine holds its own scene table
    CreatePersistentServices();
    local.engine().StartScene(kMenuScene);
    local.Advance(0.2);
    while (SelfAds::instance->isCatalogueRequested) local.Frame();
    EXPECT_EQ(static_cast<bool>(SelfAds::instance->player), c.loaded);
    EXPECT_EQ(server.CatalogueRequests(), c.plainHost ? 0 : 1);
    EXPECT_TRUE(plain.requests().empty());
  }
}

TEST_F(HouseAdsTest, TheCatalogueIsLoggedOnOneEscapedLineCutAfterFourKilobytes) {
  server.SetMode(CatalogueMode::Padded);  // 8 KiB of newlines, tabs and returns first
  LogCapture log;
  Launch();
  ASSERT_TRUE(RunUntil([&] { return ads().bannerLoaded; }));
  const auto& lines = log.lines();
  const auto body = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("{\\n\\t\\r ", 0) == 0;
  });
  ASSERT_NE(body, lines.end());
  EXPECT_EQ(body->find_first_of("\n\t\r"), std::string::npos);
  const auto note = body->rfind(" ... (");
  ASSERT_NE(note, std::string::npos) << *body;
  // 4096 bytes of body, each of its control characters written as two.
  EXPECT_EQ(body->substr(0, note).size(), 1 + 1023 * 7 + 6);
  const std::string total = body->substr(note + 6);
  EXPECT_EQ(total.substr(total.find(' ')), " bytes in all)");
  EXPECT_GT(std::stoi(total), 8192 + 300);
}

TEST_F(HouseAdsTest, ASilentServerHoldsUpNoFrameAndIsGivenUpAfterTheTimeout) {
  server.SetMode(CatalogueMode::Slow);
  server.SetSlowMs(60000);  // the client must give up long before the answer comes
  LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  Launch();
  h.Frame();
  h.Frame();
  // Two frames have run, and the request still waits: it holds up none of them.
  EXPECT_TRUE(ads().isCatalogueRequested);
  // Another scene start meanwhile asks nothing more: the request waiting is the one tried.
  Load(kMenuScene);
  EXPECT_FALSE(ads().isCatalogueRequested);
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(server.CatalogueRequests(), 1);
  EXPECT_GT(waited, 4.5);  // the 5 s timeout still applies
  EXPECT_FALSE(ads().player);
  // The same lines as ever: each scene start's check, the address once, no body.
  std::vector<std::string> lines;
  for (const std::string& l : log.lines())
    if (l == "net check" || l.find(tools::kCataloguePath) != std::string::npos) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "net check");
  EXPECT_NE(lines[1].find(tools::kCataloguePath), std::string::npos);
  EXPECT_EQ(lines[2], "net check");

  // Given up, it is asked for again at the next scene start, and then arrives.
  server.SetMode(CatalogueMode::Ok);
  Load(kMenuScene);
  EXPECT_EQ(server.CatalogueRequests(), 2);
  EXPECT_TRUE(RunUntil([&] { return ads().bannerLoaded; }));
}

TEST_F(HouseAdsTest, ACatalogueWithoutGamesLeavesTheHouseAdsIdleForTheRun) {
  for (CatalogueMode mode : {CatalogueMode::EmptyGames, CatalogueMode::NoGames}) {
    SCOPED_TRACE(static_cast<int>(mode));
    server.ClearRequests();
    server.SetMode(mode);
    test::Harness local;
    RegisterGameContent();  // each engine holds its own scene table
    CreatePersistentServices();
    local.engine().StartScene(kMenuScene);
    local.Advance(0.3);
    while (SelfAds::instance->isCatalogueRequested) local.Frame();
    Scenes::Switch(kMenuScene);
    local.Advance(0.3);
    EXPECT_EQ(server.requests().size(), 1u) << "no pictures, and no second catalogue";
    EXPECT_TRUE(SelfAds::instance->player);
    EXPECT_TRUE(SelfAds::instance->isBannerLoadingStarted);
    EXPECT_FALSE(SelfAds::instance->bannerLoaded || SelfAds::instance->interstialLoaded);
  }
}

TEST_F(HouseAdsTest, ABadBannerPictureStillLetsTheFullScreenPictureLoad) {
  for (CatalogueMode mode : {CatalogueMode::BrokenBanner, CatalogueMode::MissingBanner}) {
    SCOPED_TRACE(static_cast<int>(mode));
    server.SetMode(mode);
    test::Harness local;
    RegisterGameContent();  // each engine holds its own scene table
    CreatePersistentServices();
    local.engine().StartScene(kMenuScene);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!SelfAds::instance->interstialLoaded && std::chrono::steady_clock::now() < until) {
      local.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(SelfAds::instance->interstialLoaded);
    EXPECT_FALSE(SelfAds::instance->bannerLoaded);
    EXPECT_FALSE(local.Active(kBannerSlot));
  }
}

}  // namespace
}  // namespace rr
