// The advertising options of the command line, and the program's house ads against our test
// server through them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "app/command_line.h"
#include "house_ads_server.h"
#include "platform/adsdk/ad_network.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

// Checks the ad options at three depths: the settings parser called directly, the command-line
// parser that takes those settings along with the house ads host and certificate file, and the
// built game binary run headless with them. Both parsers report failure through an error string,
// which must be filled and hold a single line. The binary runs use a fresh temporary data
// directory and are judged by exit status, captured output and, in one test, the requests a local
// server recorded.
TEST(AdsOptions, GoodSettingsParseAndBadOnesGiveOneLine) {
  using Watch = adsdk::AdNetworkSettings::Watch;
  std::string error;
  auto s = adsdk::AdNetworkSettings::Parse("fill=0.8,latency=0.5,fail=0.1,watch=skip", error);
  ASSERT_TRUE(s);
  EXPECT_DOUBLE_EQ(s->fill, 0.8);
  EXPECT_DOUBLE_EQ(s->latency, 0.5);
  EXPECT_DOUBLE_EQ(s->fail, 0.1);
  EXPECT_EQ(s->watch, Watch::Skip);
  EXPECT_FALSE(s->off);
  EXPECT_TRUE(adsdk::AdNetworkSettings::Parse("off", error)->off);

  // Besides plain range errors, the list has nan, which slips through a check written as "below
  // the minimum or above the maximum" because both comparisons are false, a trailing comma that
  // leaves an empty entry, and "off" joined with another setting.
  for (const char* bad : {"", "fill=1.5", "fail=-0.1", "latency=nan", "latency=61", "watch=maybe",
                          "fill", "speed=3", "fill=0.5,", "off,fill=1"}) {
    SCOPED_TRACE(bad);
    // The string is shared by all the cases, so a message left from the one before would satisfy
    // the check that it is not empty.
    error.clear();
    EXPECT_FALSE(adsdk::AdNetworkSettings::Parse(bad, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(AdsOptions, TheCommandLineTakesTheAdSettingsAndTheHouseAdsServer) {
  test::TempDir dir;
  const std::string ca = (dir.path() / "ca.pem").string();
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // parser looks for it. Its text is no real certificate, yet parsing accepts it.
  std::ofstream(ca) << "pem";
  // The host goes in with a trailing slash and is expected back without it.
  auto ok = ParseCommandLine(
      {"--ads=off", "--house-ads-host", "https://127.0.0.1:8443/", "--house-ads-ca", ca});
  ASSERT_EQ(ok.error, "");
  EXPECT_EQ(ok.options.ads, "off");
  EXPECT_EQ(ok.options.houseAdsHost, "https://127.0.0.1:8443");
  EXPECT_EQ(ok.options.houseAdsCa, ca);

  // A FIFO that nothing writes would hold up a check that opened it.
  const std::string fifo = (dir.path() / "ca.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> bad[] = {{"--ads=fill=3"},
                                          {"--house-ads-ca", fifo},
                                          {"--house-ads-ca", dir.str()},
                                          {"--house-ads-host", "ftp://127.0.0.1"},
                                          {"--house-ads-host", "https://host/path"},
                                          {"--house-ads-host", "https://"},
                                          {"--house-ads-ca", (dir.path() / "none.pem").string()},
                                          {"--house-ads-ca"}};
  for (const auto& args : bad) {
    // Two of the cases hold a single argument, so the second is read only if it is there.
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    auto parsed = ParseCommandLine(args);
    EXPECT_NE(parsed.error, "");
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
  }
}

TEST(AdsOptions, TheProgramAsksTheGivenServerForItsCatalogueOnce) {
  // The request waits for its answer beside the frames, which a headless run plays as fast as
  // it can: the run goes on until the server has answered, then it is asked to stop.
  test::TempDir dir;
  const std::string ca = (dir.path() / "ca.pem").string();
  // The server gets the certificate path first, because the command line rejects a certificate
  // file that does not exist.
  tools::HouseAdsServer server(ca);
  auto run = test::RunGameBinary(
      {"--headless", "--data-dir", (dir.path() / "data").string(), "--scene", "1", "--seconds",
       "1000000", "--ads=off", "--house-ads-host", server.origin(), "--house-ads-ca", ca},
      [&] { return server.CatalogueRequests() > 0; });
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string path = std::string(tools::kCataloguePath) + "rig-rally/play-store";
  EXPECT_EQ(server.CatalogueRequests(), 1);
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(), path);
  EXPECT_NE(run.err.find("net check\n" + server.origin() + path + "\n"), std::string::npos)
      << run.err;
}

TEST(AdsOptions, TheNetworksBannerShowsOnceLoadedWithNoCardUp) {
  test::TempDir dir;
  // A fill of 1 and a fail of 0 take chance out of the load, and a latency of 0.2 leaves it time
  // to finish before the inspection at 1.
  auto run = test::RunGameBinary({"--headless", "--data-dir", (dir.path() / "data").string(),
                                  "--scene", "1", "--ads=fill=1,fail=0,latency=0.2",
                                  "--house-ads-host", "https://127.0.0.1:1", "--inspect-at", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"AdBanner/AdBannerStrip\""), std::string::npos);
  EXPECT_EQ(run.out.find("\"AdCard\""), std::string::npos);
  EXPECT_NE(run.out.find("\"rewardedLoaded\":true"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace rr
