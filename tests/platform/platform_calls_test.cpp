// Platform services: opening addresses outside the game, and the run settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/services/log.h"
#include "platform/services/platform.h"

namespace rr {
namespace {

// Captures what would be opened; no browser is ever started.
class OpenAddressTest : public ::testing::Test {
 protected:
  // The opener is a lambda that captures this fixture, and it reads openerSucceeds when it is
  // called. A test can therefore change the flag after SetUp and still affect the next
  // OpenAddress.
  void SetUp() override {
    Platform::SetAddressOpener([this](const std::string& url) {
      opened.push_back(url);
      return openerSucceeds;
    });
  }
  // The installed lambda points at this fixture, so it has to be dropped before the fixture is
  // destroyed. Otherwise a later OpenAddress would push into a vector that no longer exists.
  void TearDown() override { Platform::SetAddressOpener({}); }
  std::vector<std::string> opened;
  bool openerSucceeds = true;
};

TEST_F(OpenAddressTest, OpensOnlyWebAddresses) {
  const char* const kNotWeb = "is not http or https";
  const char* const kNoHost = "names no host";
  const char* const kBlanks = "holds blanks or control characters";
  const struct {
    std::string url;
    bool opens;
    const char* why = "";  // of the refusal's log line
  } cases[] = {
      {"https://rigrally.example/privacy", true},
      {"http://rigrally.example/", true},
      {"HTTPS://RIGRALLY.EXAMPLE/", true},
      {"file:///etc/passwd", false, kNotWeb},
      {"javascript:alert(1)", false, kNotWeb},
      {"mailto:team@rigrally.example", false, kNotWeb},
      {"rigrally.example/privacy", false, kNotWeb},
      {"https:rigrally.example", false, kNotWeb},
      {" https://rigrally.example", false, kNotWeb},
      {"ftp://rigrally.example/", false, kNotWeb},
      {"https://", false, kNoHost},
      {"https:///etc/passwd", false, kNoHost},
      {"https://rigrally.example/a b", false, kBlanks},
      {"https://rigrally.example/\n--help", false, kBlanks},
      {"", false, kNotWeb},
  };
  for (const auto& c : cases) {
    // The opener appends, so an address opened by the previous case would otherwise be counted
    // against this one.
    opened.clear();
    LogCapture log;
    EXPECT_EQ(Platform::OpenAddress(c.url), c.opens) << "'" << c.url << "'";
    if (c.opens) {
      EXPECT_EQ(opened, std::vector<std::string>{c.url}) << "the address goes on unchanged";
      EXPECT_TRUE(log.lines().empty());
    } else {
      EXPECT_TRUE(opened.empty()) << "'" << c.url << "'";
      EXPECT_EQ(log.lines(),
                std::vector<std::string>{std::string("Refused to open an address that ") + c.why})
          << "'" << c.url << "'";
    }
  }
}

TEST_F(OpenAddressTest, ReportsAnOpenerThatFailed) {
  openerSucceeds = false;
  EXPECT_FALSE(Platform::OpenAddress("https://rigrally.example/"));
  // One entry shows that the opener was really asked and that its failure was passed on without a
  // second try.
  EXPECT_EQ(opened.size(), 1u);
}

TEST(OpenAddress, AnAddressTooLongForOneArgumentIsReportedAsSuch) {
  Engine engine;  // no opener set: the system's
  LogCapture log;
  // The part before the padding is 26 bytes, which gives the 140026 in the message. Linux limits a
  // single program argument to 128 KiB, or 131072 bytes, so this one cannot be passed.
  const std::string url = "https://rigrally.example/?" + std::string(140000, 'a');
  EXPECT_FALSE(Platform::OpenAddress(url));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Could not open address: it is 140026 bytes, "
                                                  "too long to hand to xdg-open"});
}

TEST(ApplicationSettings, HoldForTheLifeOfTheEngine) {
  {
    // The settings are reached through static calls but last as long as the engine. The inner
    // scope destroys this engine, so the next one has to start from the defaults again.
    Engine engine;
    EXPECT_FALSE(Platform::quitRequested());
    Platform::Quit();
    Platform::SetFrameRateCap(30);
    Platform::SetKeepScreenOn(true);
    EXPECT_TRUE(Platform::quitRequested());
    EXPECT_EQ(Platform::FrameRateCap(), 30);
    EXPECT_TRUE(Platform::KeepScreenOn());
  }
  Engine engine;
  EXPECT_FALSE(Platform::quitRequested());
  EXPECT_EQ(Platform::FrameRateCap(), -1)
      << "no frame rate of its own: as fast as the platform runs";
  EXPECT_FALSE(Platform::KeepScreenOn());
}

}  // namespace
}  // namespace rr
