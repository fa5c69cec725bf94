// The ad-network service on the simulated ad network: start-up, the reload policy, the checks,
// the delayed sequences, the rewarded interstitial, and the grants a watched rewarded ad routes
// to (free coins, double reward, more stunt time) with the free-coins buttons.
#include "ads/ads_controller.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/prefs_keys.h"
#include "menus/menu_manager.h"
#include "platform/adsdk/ad_network.h"
#include "platform/objects/scenes.h"
#include "platform/services/log.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "support/harness.h"

namespace rr {
namespace {

using adsdk::AdFormat;
using adsdk::AdNetwork;
using adsdk::AdNetworkSettings;

// Timing behind the waits below: an answer takes about 0.5 s (0.3 to 0.7 s) and an ad runs 1 s. A
// fill of 1 answers loads with an ad, 0 with none. Watch::Complete lets an ad run out and close by
// itself, while Watch::Player leaves it up until the close button is pressed.
AdNetworkSettings Settings(double fill, AdNetworkSettings::Watch watch) {
  AdNetworkSettings s;
  s.fill = fill;
  s.fail = 0;
  s.latency = 0.5;
  s.length = 1;
  s.watch = watch;
  return s;
}

// Gives each test an engine and a freshly reset ad network that fills loads and plays ads to the
// end. A test that needs other settings calls Use before Launch, because the first loads start
// from the services that Launch creates.
class AdsControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { Use(Settings(1, AdNetworkSettings::Watch::Complete)); }
  void TearDown() override { SetHouseAdsHost(""); }
  // The network is one shared instance, so it is reset as well as configured; the exact load
  // counts in the tests depend on starting afresh.
  void Use(const AdNetworkSettings& s) {
    AdNetwork::Instance().Configure(s);
    AdNetwork::Instance().Reset();
  }
  // The services as the boot path creates them (house ads pointed at a closed port), then an
  // empty scene for fixtures, or a scene of the game.
  void Launch(int scene = -1) {
    // Content is registered first, because StartScene needs the scene table filled. The house-ads
    // host is set before the services that use it are created.
    RegisterGameContent();
    SetHouseAdsHost("https://127.0.0.1:1");
    CreatePersistentServices();
    if (scene >= 0) h.engine().StartScene(scene);
  }
  // Valid only after Launch, which creates the services.
  AdsController& ads() { return *AdsController::Instance; }
  // Counts requests made, whether or not they brought an ad.
  int Loads(AdFormat f) { return AdNetwork::Instance().loadsRequested(f); }

  test::Harness h;
};

TEST_F(AdsControllerTest, StartUpInitialisesTheSdkAndLoadsBannerInterstitialAndRewarded) {
  LogCapture log;
  Launch();
  h.Frame();
  EXPECT_FALSE(ads().bannerView) << "the first loads wait for the SDK's completion";
  // Half a second is enough for the SDK to complete and the three ad objects to exist; whether
  // they have loaded is checked after another second, longer than the slowest answer of 0.7 s.
  h.Advance(0.5);
  ASSERT_TRUE(ads().bannerView && ads().interstitialAd && ads().rewardedAd);
  EXPECT_EQ(ads().bannerView->size().width, 320);
  EXPECT_EQ(ads().bannerView->size().height, 50);
  EXPECT_EQ(ads().bannerView->position(), adsdk::BannerPlace::Top);
  EXPECT_EQ(ads().bannerView->adUnitId(), ads().androidBannerID);
  EXPECT_EQ(Loads(AdFormat::RewardedInterstitial), 0) << "not at start-up";
  h.Advance(1);
  EXPECT_TRUE(AdNetwork::Instance().bannerOnScreen());
  EXPECT_TRUE(ads().IsInterstitialAdLoaded());
  EXPECT_TRUE(ads().IsRewardedAdLoaded());
  EXPECT_TRUE(log.Contains("HandleAdLoaded event received"));
  EXPECT_TRUE(log.Contains("HandleRewardedAdLoaded event received"));
}

TEST_F(AdsControllerTest, UnreachableAtStartUpMeansNoAdsForTheRun) {
  Platform::SetReachability(Reachability::Unreachable);
  Launch();
  h.Advance(1);
  // The connection returns after start-up has already been given up. Three more seconds without a
  // load show that reachability is not tried again during the run.
  Platform::SetReachability(Reachability::Reachable);
  h.Advance(3);
  for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded})
    EXPECT_EQ(Loads(f), 0);
  EXPECT_FALSE(ads().IsRewardedAdLoaded());
  EXPECT_FALSE(ads().IsInterstitialAdLoaded());
  ads().ShowRewardedAd(2);
  h.Advance(1);
  EXPECT_FALSE(AdNetwork::Instance().showing()) << "a rewarded request shows nothing";
}

TEST_F(AdsControllerTest, UnreachableLaterTheChecksAnswerFalseThoughAdsAreLoaded) {
  Launch();
  h.Advance(2);
  // Asks the ad objects themselves, so the two false answers below can come only from the lost
  // connection and not from a missing ad.
  ASSERT_TRUE(ads().interstitialAd->IsLoaded() && ads().rewardedAd->IsLoaded());
  Platform::SetReachability(Reachability::Unreachable);
  EXPECT_FALSE(ads().IsInterstitialAdLoaded());
  EXPECT_FALSE(ads().IsRewardedAdLoaded());
}

TEST_F(AdsControllerTest, AClosedInterstitialIsReplacedByANewLoad) {
  LogCapture log;
  Launch();
  h.Advance(2);
  ASSERT_TRUE(ads().IsInterstitialAdLoaded());
  // Kept to tell the replacement from the ad that was shown.
  auto shown = ads().interstitialAd;
  ads().ShowInterstitialAd();
  EXPECT_TRUE(AdNetwork::Instance().showing());
  h.Advance(0.2);
  EXPECT_TRUE(log.Contains("HandleAdOpened event received"));
  EXPECT_FALSE(ads().IsInterstitialAdLoaded()) << "an ad shows once";
  h.Advance(1.2);  // watched to the end and closed
  EXPECT_TRUE(log.Contains("HandleAdClosed event received"));
  // One load from start-up and one made on closing. The new ad is still on its way here, so it is
  // checked as loaded a second later.
  EXPECT_EQ(Loads(AdFormat::Interstitial), 2);
  EXPECT_NE(ads().interstitialAd, shown);
  h.Advance(1);
  EXPECT_TRUE(ads().IsInterstitialAdLoaded());
}

TEST_F(AdsControllerTest, AClosedRewardedAdIsReplacedAndTheCloseButtonEndsIt) {
  Use(Settings(1, AdNetworkSettings::Watch::Player));
  LogCapture log;
  Launch();
  h.Advance(2);
  ads().ShowRewardedAd(0);
  h.Advance(0.3);
  EXPECT_TRUE(log.Contains("HandleRewardedAdOpening event received"));
  // Closed 0.3 s into an ad of 1 s, before the reward is earned. Closing still brings the
  // replacement load, so the count becomes 2.
  ASSERT_TRUE(h.Click(adsdk::kAdCloseButtonName));
  h.Advance(0.1);
  EXPECT_TRUE(log.Contains("HandleRewardedAdClosed event received"));
  EXPECT_FALSE(log.Contains("HandleRewardedAdRewarded event received Reward"))
      << "closed before the end: no reward";
  EXPECT_EQ(Loads(AdFormat::Rewarded), 2);
}

TEST_F(AdsControllerTest, FailedLoadsAreRetriedOncePerFailureAfterTheLatency) {
  Use(Settings(0, AdNetworkSettings::Watch::Complete));
  LogCapture log;
  Launch();
  // At the fastest, 5.2 / 0.3 gives 17 answers, so the first load plus 17 retries make 18. At the
  // slowest, with 0.5 s gone on SDK start-up, 4.7 / 0.7 gives 6 answers and thus 7 loads.
  h.Advance(5.2);
  // One load per answer: each takes 0.3..0.7 s, so five seconds hold between 7 and 17 loads.
  for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}) {
    SCOPED_TRACE(static_cast<int>(f));
    EXPECT_GE(Loads(f), 7);
    EXPECT_LE(Loads(f), 18);
  }
  EXPECT_TRUE(log.Contains("Banner HandleFailedToReceiveAd event received with message: "));
  EXPECT_TRUE(log.Contains("Interstitial HandleFailedToReceiveAd event received with message: "));
  // An unfilled request reports error 3, unlike the network error 2 that the switched-off network
  // gives below.
  EXPECT_TRUE(
      log.Contains("HandleRewardedAdFailedToLoad event received with message: error 3: No fill"));
}

TEST_F(AdsControllerTest, EvenWithoutLatencyAFailingLoadIsRetriedAtMostOncePerFrame) {
  AdNetworkSettings s = Settings(0, AdNetworkSettings::Watch::Complete);
  // With no latency, a retry made and answered inside the failure event could go round without end
  // in a single frame. At most 60 loads in 60 frames shows that each format moves on by one load
  // per frame at most; more than 20 shows that retrying does go on.
  s.latency = 0;
  Use(s);
  Launch();
  for (int i = 0; i < 60; ++i) h.Frame();
  for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}) {
    SCOPED_TRACE(static_cast<int>(f));
    EXPECT_GT(Loads(f), 20);
    EXPECT_LE(Loads(f), 60);
  }
}

TEST_F(AdsControllerTest, OffMakesEveryLoadFailAfterItsLatency) {
  AdNetworkSettings off;
  off.off = true;
  Use(off);
  LogCapture log;
  Launch();
  h.Advance(3);
  // More than one load shows that the failure is retried; fewer than ten in 3 s shows that each
  // one waits for its latency instead of failing on the spot.
  EXPECT_GT(Loads(AdFormat::Interstitial), 1);
  EXPECT_LT(Loads(AdFormat::Interstitial), 10);
  EXPECT_TRUE(
      log.Contains("HandleRewardedAdFailedToLoad event received with message: error 2: Network "
                   "error"));
  EXPECT_FALSE(ads().IsInterstitialAdLoaded());
}

TEST_F(AdsControllerTest, ARewardedAdThatCannotShowIsLoggedAndReloaded) {
  Use(Settings(0, AdNetworkSettings::Watch::Complete));
  LogCapture log;
  Launch();
  // Long enough for the rewarded ad object to exist, though with a fill of 0 it never becomes
  // loaded. Showing it therefore reaches the failed-to-show path.
  h.Advance(0.5);
  // Start-up has already requested loads, so the reload is measured as a difference.
  const int before = Loads(AdFormat::Rewarded);
  ads().ShowRewardedAd(2);  // not loaded: the caller should have asked
  // The source is recorded even though no ad comes up.
  EXPECT_EQ(ads().comesFrom, 2);
  EXPECT_FALSE(
      log.Contains("HandleRewardedAdFailedToShow event received with message: The ad is not ready"))
      << "events come in a later frame";
  h.Frame();
  EXPECT_TRUE(log.Contains(
      "HandleRewardedAdFailedToShow event received with message: The ad is not ready"));
  EXPECT_EQ(Loads(AdFormat::Rewarded), before + 1);
}

TEST_F(AdsControllerTest, DelayedInterstitialWaitsInGameTime) {
  Launch();
  h.Advance(2);
  // At scale 0 the 3 s below add nothing to the 1 s delay. Once the scale is 1 again the whole
  // delay is still to run, so 1.05 s just passes it.
  Time::SetScale(0);
  ads().ShowInterstitialAdWithDely(1);
  h.Advance(3);
  EXPECT_FALSE(AdNetwork::Instance().showing()) << "game time stands still";
  Time::SetScale(1);
  h.Advance(1.05);
  EXPECT_TRUE(AdNetwork::Instance().showing());
}

TEST_F(AdsControllerTest, DelayedVideoPrefersTheRewardedAd) {
  Launch();
  h.Advance(2);
  ads().ShowVideoAdWithDely(0.5f, 0);
  h.Advance(0.6);
  EXPECT_TRUE(AdNetwork::Instance().showing());
  // Both ads were loaded, and an ad stops counting as loaded once it is shown, so the pair of
  // checks tells which of the two was picked.
  EXPECT_FALSE(ads().rewardedAd->IsLoaded()) << "the rewarded ad is the one on screen";
  EXPECT_TRUE(ads().interstitialAd->IsLoaded());
}

TEST_F(AdsControllerTest, RewardedInterstitialLoadsOnlyOnRequestAndReloadsAfterDismissal) {
  Launch();
  h.Advance(2);
  ads().ShowRewardedInterstitialAd();  // none held: nothing
  h.Frame();
  EXPECT_FALSE(AdNetwork::Instance().showing());

  ads().RequestAndLoadRewardedInterstitialAd();
  h.Advance(1);
  ASSERT_TRUE(ads().rewardedInterstitialAd);
  ads().ShowRewardedInterstitialAd();
  EXPECT_TRUE(AdNetwork::Instance().showing());
  const int grantedBefore = Prefs::ReadInt(prefs::kTotalCoins, 0);
  // Just past the ad's length of 1 s. The dismissal clears the held ad and asks for the next at
  // once, which makes the second load; another second covers its latency.
  h.Advance(1.1);  // watched and dismissed
  EXPECT_FALSE(ads().rewardedInterstitialAd) << "cleared until the next one has loaded";
  EXPECT_EQ(Loads(AdFormat::RewardedInterstitial), 2);
  h.Advance(1);
  EXPECT_TRUE(ads().rewardedInterstitialAd);
  // Watching this format through leaves the wallet as it was.
  EXPECT_EQ(Prefs::ReadInt(prefs::kTotalCoins, 0), grantedBefore);
}

TEST_F(AdsControllerTest, AFailedRewardedInterstitialIsNotRetried) {
  Use(Settings(0, AdNetworkSettings::Watch::Complete));
  Launch();
  ads().RequestAndLoadRewardedInterstitialAd();
  // Time for at least three answers even at 0.7 s each, so a retry would show in the count. The
  // other formats do retry in this situation.
  h.Advance(3);
  EXPECT_EQ(Loads(AdFormat::RewardedInterstitial), 1);
  EXPECT_FALSE(ads().rewardedInterstitialAd);
}

// --- grants ----------------------------------------------------------------------------------

// The menu's free-coins part: two buttons with labels and two wallet displays.
struct MenuFixture {
  // Fills in the fields the free-coins path works with, instead of building the whole menu. The
  // objects belong to the scene passed in, so Launch must come first and the fixture is of use
  // only while that scene lives.
  explicit MenuFixture(Scene& scene) {
    SceneObject& o = scene.CreateObject("MenuManager");
    menu = &o.Add<MenuManager>();
    auto label = [&](const char* name) {
      SceneObject& t = scene.CreateObject(name);
      return &t.Add<Text>();
    };
    menu->menuWatchAdBtn = &scene.CreateObject("MenuWatchAdBtn");
    menu->garageWatchAdBtn = &scene.CreateObject("GarageWatchAdBtn");
    // Hidden from the start, so a visible button later proves that a loaded ad switched it on.
    menu->menuWatchAdBtn->SetActive(false);
    menu->garageWatchAdBtn->SetActive(false);
    menu->watchAdCoinsAmount = label("WatchAdCoinsAmount");
    menu->watchAdCoinsAmountGarage = label("WatchAdCoinsAmountGarage");
    menu->totalCoinsText = label("TotalCoinsText");
    menu->totalCoinsTextGarage = label("TotalCoinsTextGarage");
  }
  MenuManager* menu;
};

TEST_F(AdsControllerTest, FourFreeCoinsRewardsGrant700WithTheirLabels) {
  Launch();
  // Made before the first ad has loaded, so the loaded event finds this menu and shows its
  // buttons.
  MenuFixture fixture(h.scene());
  MenuManager& menu = *fixture.menu;
  LogCapture log;
  h.Advance(2);
  EXPECT_TRUE(menu.menuWatchAdBtn->ActiveFlag()) << "shown once a rewarded ad has loaded";
  EXPECT_TRUE(menu.garageWatchAdBtn->ActiveFlag());

  // The wallet after each reward, and the label that then announces the next one. The grants are
  // 100, 200, 300 and 100, which makes 100, 300, 600 and 700; after the fourth the label still
  // offers 100.
  const struct {
    int total;
    const char* label;
  } after[] = {{100, "GET 200 Free coins"},
               {300, "GET 300 Free coins"},
               {600, "GET 100 Free coins"},
               {700, "GET 100 Free coins"}};
  for (const auto& step : after) {
    SCOPED_TRACE(step.total);
    ads().ShowRewardedAd(1);  // the free-coins buttons do not ask first
    h.Advance(1.2);           // watched, closed
    // The stored total changes at once, while the wallet texts count up to it, so those are
    // compared only after the further 2 s.
    EXPECT_EQ(Prefs::ReadInt(prefs::kTotalCoins, 0), step.total);
    EXPECT_EQ(menu.watchAdCoinsAmount->text(), step.label);
    EXPECT_EQ(menu.watchAdCoinsAmountGarage->text(), step.label);
    h.Advance(2);  // the count-up catches up and a new ad loads
    EXPECT_EQ(menu.totalCoinsText->text(), std::to_string(step.total));
    EXPECT_EQ(menu.totalCoinsTextGarage->text(), std::to_string(step.total));
  }
  // Four rewards take the step from 1 to 4, not to 5.
  EXPECT_EQ(ads().freeCoinsAdCounter, 4);
  // Counts whole log lines that match exactly, so a reward delivered twice for one showing would
  // give more than 4.
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(),
                       "HandleRewardedAdRewarded event received Reward"),
            4)
      << "one reward per showing";
}

TEST_F(AdsControllerTest, AMenuThatStartsAfterTheRewardedAdLoadedShowsTheFreeCoinsButtons) {
  Prefs::WriteString(prefs::kNickname, "Ann");
  Launch(kFirstThemeScene);  // the ad loads during a race (or the boot screen)
  h.Advance(2);
  // The ad is ready before any menu exists, so no loaded event will reach the menu opened next; it
  // has to find out for itself when it starts.
  ASSERT_TRUE(ads().IsRewardedAdLoaded());
  Scenes::Switch(kMenuScene);
  h.Advance(1);
  // Checked before the lookup below, whose result is dereferenced without a null test.
  ASSERT_EQ(h.scene().buildIndex(), kMenuScene);
  MenuManager& menu = *FindFirst<MenuManager>();
  EXPECT_TRUE(menu.menuWatchAdBtn->ActiveFlag());
  EXPECT_TRUE(menu.garageWatchAdBtn->ActiveFlag());
  EXPECT_TRUE(h.Active("Canvas/MainMenuPanel/MenuWatchAdBtn"));
}

TEST_F(AdsControllerTest, FreeCoinsButtonsHideWhenTheRewardedAdFailsToLoad) {
  Use(Settings(0, AdNetworkSettings::Watch::Complete));
  Launch();
  MenuFixture fixture(h.scene());
  // The fixture hides the buttons, so they are switched on here; otherwise the checks would pass
  // without anything having hidden them.
  fixture.menu->menuWatchAdBtn->SetActive(true);
  fixture.menu->garageWatchAdBtn->SetActive(true);
  // Covers 0.5 s of SDK start-up and the slowest failed answer of 0.7 s, together 1.2 s.
  h.Advance(1.5);
  EXPECT_FALSE(fixture.menu->menuWatchAdBtn->ActiveFlag());
  EXPECT_FALSE(fixture.menu->garageWatchAdBtn->ActiveFlag());
}

TEST_F(AdsControllerTest, AFreeCoinsRewardWithoutAMenuGrantsNothingAndKeepsTheStep) {
  Launch(kFirstThemeScene);
  h.Advance(2);
  // A race scene has no menu to take the free-coins reward. The wallet must stay at 50 and the
  // step at 1, so the first amount is still to come when a menu is there.
  Prefs::WriteInt(prefs::kTotalCoins, 50);
  ads().ShowRewardedAd(1);
  h.Advance(1.5);
  EXPECT_EQ(Prefs::ReadInt(prefs::kTotalCoins, 0), 50);
  EXPECT_EQ(ads().freeCoinsAdCounter, 1);
}

TEST_F(AdsControllerTest, PausesRewardedAdGrantsNothing) {
  Launch(kFirstThemeScene);
  h.Advance(2);
  Prefs::WriteInt(prefs::kTotalCoins, 400);
  LogCapture log;
  ads().comesFrom = 2;  // left over from an earlier double reward
  h.Advance(8);         // the countdown hands control over and the pause button shows
  ASSERT_TRUE(ads().IsRewardedAdLoaded());
  // Pressing pause stops game time and opens the rewarded ad. It must also set the source back to
  // 0, or the leftover 2 would route this reward to the double-reward grant and change the 400
  // coins.
  ASSERT_TRUE(h.Click("PauseButton"));
  EXPECT_EQ(Time::Scale(), 0);
  EXPECT_TRUE(AdNetwork::Instance().showing());
  // The ad runs out and gives its reward although the time scale is 0, so its own clock does not
  // depend on game time.
  h.Advance(1.5);
  EXPECT_TRUE(log.Contains("HandleRewardedAdRewarded event received Reward"));
  EXPECT_EQ(Prefs::ReadInt(prefs::kTotalCoins, 0), 400);
  EXPECT_EQ(ads().comesFrom, 0);
}

TEST_F(AdsControllerTest, ADoubleRewardTurns1000Into1250AndCountsTheTotalFrom2Seconds) {
  Launch(kMenuScene);
  h.Advance(2);  // a rewarded ad is ready before the race starts: the button will show
  Scenes::Switch(kFirstThemeScene);
  h.Advance(0.2);
  auto* race = FindFirst<GameManager>();
  ASSERT_TRUE(race);
  Prefs::WriteInt(prefs::kTotalCoins, 1000);
  // No race is won here, so the wallet and the total line are set by hand to the amounts the
  // results panel would start from.
  race->TotalWinText->SetText("1000");
  ASSERT_TRUE(ads().IsRewardedAdLoaded());
  race->completePanel->SetActive(true);  // the results panel of a won race
  ASSERT_TRUE(h.Click("DoubleRewardBtn"));
  // The ad lasts 1 s, so the bonus of 250 is already stored: 1000 + 250 = 1250. The lines on the
  // panel follow later.
  h.Advance(1.1);
  ASSERT_EQ(Prefs::ReadInt(prefs::kTotalCoins, 0), 1250);
  const double granted = Time::GameSeconds();
  // After 1.9 s the total still reads 1000. A further 1.5 s, 3.4 s in all, covers the 2 s wait and
  // the count up to 1250.
  h.Advance(1.9);
  EXPECT_EQ(race->TotalWinText->text(), "1000") << "the total line waits 2 s";
  h.Advance(1.5);
  EXPECT_EQ(race->RaceBonusWinText->text(), "250");
  EXPECT_EQ(race->TotalWinText->text(), "1250");
  EXPECT_GT(Time::GameSeconds() - granted, 2.0);
}

TEST_F(AdsControllerTest, MoreStuntTimeRestoresTheRaceWithNinetySeconds) {
  Launch(kStuntScene);
  h.Advance(9);  // past the start countdown
  auto* race = FindFirst<GameManager>();
  ASSERT_TRUE(race);
  auto* truck = FindFirst<VehicleController>();  // the one the time-out stops
  ASSERT_TRUE(truck);
  // Leaves 0.2 s on the stunt clock, so the 0.5 s below carries it past zero without playing out
  // the whole time.
  race->secondsCountStunt = 0.2f;
  h.Advance(0.5);  // the stunt clock runs out, below zero
  ASSERT_TRUE(race->StuntTimeOutPanel->ActiveFlag());
  ASSERT_FALSE(truck->canControl);
  ASSERT_FALSE(race->isRacing);

  ASSERT_TRUE(h.Click("WatchAdButton"));
  // Source 3 sends the reward to the extra stunt time, as 1 does to the free coins and 2 to the
  // double reward.
  EXPECT_EQ(ads().comesFrom, 3);
  h.Advance(1.1);  // watched to the end
  EXPECT_FALSE(race->StuntTimeOutPanel->ActiveFlag());
  EXPECT_TRUE(race->gamePlayPanel->ActiveFlag());
  EXPECT_TRUE(truck->canControl);
  EXPECT_TRUE(race->isRacing);
  // The clock is set to 90 s and runs on as soon as the ad ends, about 0.1 s before this check.
  // The lower bound of 88 leaves room for that.
  EXPECT_GT(race->secondsCountStunt, 88.0f);
  EXPECT_LE(race->secondsCountStunt, 90.0f);
}

// A full-screen card suspends the game under it, as a phone does: the race clock, the physics
// and the trucks stand while the card's own countdown runs; closed, the race goes on from there.
TEST_F(AdsControllerTest, AFullScreenCardHoldsTheRaceUntilItCloses) {
  Use(Settings(1, AdNetworkSettings::Watch::Player));
  Launch(kFirstThemeScene);
  h.Advance(10);  // racing, with an interstitial ready
  auto* race = FindFirst<GameManager>();
  ASSERT_TRUE(race && race->isRacing);
  ASSERT_TRUE(ads().IsInterstitialAdLoaded());
  SceneObject* opponent = FindTagged("AITruck");
  ASSERT_TRUE(opponent);
  // Snapshots taken before the card opens. They are compared for exact equality below, because a
  // held game must not advance by even one step.
  const Vector3 opponentAt = opponent->transform().position();
  const std::string clock = race->timerText->text();
  const float raceSeconds = race->secondsCount;
  const double gameTime = Time::GameSeconds();

  ads().ShowInterstitialAd();
  // One frame lets the card's objects come up before its countdown text is looked up.
  h.Frame();
  auto cardCountdown = [] {
    return FindObject("AdCard/AdCardPanel/AdCountdown")->Get<Text>()->text();
  };
  const std::string cardCount = cardCountdown();
  h.Advance(3);
  EXPECT_TRUE(AdNetwork::Instance().showing()) << "only the player closes it";
  EXPECT_NE(cardCountdown(), cardCount) << "its countdown runs";
  EXPECT_EQ(Time::GameSeconds(), gameTime);
  EXPECT_EQ(race->secondsCount, raceSeconds);
  EXPECT_EQ(race->timerText->text(), clock);
  EXPECT_EQ(opponent->transform().position(), opponentAt);

  ASSERT_TRUE(h.Click(adsdk::kAdCloseButtonName));
  h.Advance(1);
  EXPECT_FALSE(AdNetwork::Instance().showing());
  // Of the 4 s advanced since the snapshot, only the one after closing counts: a race clock at 2 s
  // would read about 3, not 6. The tolerance allows for a few frames around the closing.
  EXPECT_NEAR(race->secondsCount, raceSeconds + 1.0f, 0.05f);
  EXPECT_GT(Distance(opponent->transform().position(), opponentAt), 1.0f);
}

// The first race of a session is often entered behind an interstitial: the menu goes on
// behind the card and loads the race, which stands at the start of its countdown until the
// card closes, so the player gets the whole 3-2-1.
TEST_F(AdsControllerTest, ARaceEnteredBehindAnInterstitialLoadsBehindItAndCountsDownOnceItCloses) {
  Use(Settings(1, AdNetworkSettings::Watch::Player));
  Prefs::WriteString(prefs::kNickname, "Ann");
  Prefs::WriteInt(prefs::kCurrentTheme, 0);
  GameManager::IsNextLevelRequested = true;  // the menu opens on the level selection
  Launch(kMenuScene);
  h.Advance(2);
  ASSERT_TRUE(ads().IsInterstitialAdLoaded());
  ASSERT_TRUE(h.Click("Level1"));  // the first level
  ASSERT_TRUE(AdNetwork::Instance().showing());
  // Far longer than the start countdown, so a countdown running behind the card would be over by
  // now and the race under way.
  h.Advance(30);  // the player looks at the card for a long while
  ASSERT_TRUE(AdNetwork::Instance().showing());
  ASSERT_EQ(h.scene().buildIndex(), kFirstThemeScene) << "loaded behind the card";
  auto* race = FindFirst<GameManager>();
  ASSERT_TRUE(race);
  EXPECT_FALSE(race->isRacing);
  // The scene has loaded, but its clock has not begun, as the engine is held while the card is up.
  EXPECT_EQ(race->secondsCount, 0.0f);
  EXPECT_TRUE(h.engine().held());
  ASSERT_TRUE(h.Click(adsdk::kAdCloseButtonName));

  // Five seconds after closing the countdown still runs, and at eight the race is on with less
  // than 1 s on its clock. The countdown thus ended more than 7 s after the card closed and did
  // not start behind it.
  h.Advance(5);
  auto* truck = FindTagged("Player")->Get<VehicleController>();
  EXPECT_FALSE(race->isRacing);
  EXPECT_FALSE(truck->canControl);
  EXPECT_TRUE(race->startPointAnimPanel->ActiveFlag()) << "the countdown shows";
  h.Advance(3);
  EXPECT_TRUE(race->isRacing);
  EXPECT_TRUE(truck->canControl);
  EXPECT_LT(race->secondsCount, 1.0f);
  // The flag is static and outlives this test's engine, so it is put back for the tests that
  // follow.
  GameManager::IsNextLevelRequested = false;
}

// Navigation never waits for an ad: a panel transition started with a card goes on behind it.
TEST_F(AdsControllerTest, APanelTransitionGoesOnBehindACard) {
  Use(Settings(1, AdNetworkSettings::Watch::Player));
  Prefs::WriteString(prefs::kNickname, "Ann");
  GameManager::IsNextLevelRequested = true;  // the menu opens on the level selection
  Launch(kMenuScene);
  h.Advance(2);
  ASSERT_TRUE(ads().IsInterstitialAdLoaded());
  ASSERT_TRUE(h.Click("LevelBackButton"));  // to map selection, with the interstitial check
  // Opened in the same frame as the press, while the change of panels is still under way.
  ads().ShowInterstitialAd();
  ASSERT_TRUE(AdNetwork::Instance().showing());
  // Passes the 0.7 s the transition takes. The card is still up afterwards, so the panels changed
  // behind it and not after it closed.
  h.Advance(1);
  EXPECT_TRUE(AdNetwork::Instance().showing());
  EXPECT_FALSE(h.Active("Canvas/LevelSelectionPanel"));
  EXPECT_TRUE(h.Active("Canvas/MapSelectionPanel")) << "shown 0.7 s after the press";
  // Put back because the static flag would carry over into later tests.
  GameManager::IsNextLevelRequested = false;
}

}  // namespace
}  // namespace rr
