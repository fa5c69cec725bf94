// The engine's network parts: the HTTP client's rules (schemes, certificates, timeout, body
// cap), picture decoding with its caps, picture downloads on a worker thread, and the JSON
// reader's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "house_ads_server.h"
#include "platform/net/http_client.h"
#include "platform/net/image_decoder.h"
#include "platform/net/json_reader.h"
#include "platform/net/texture_request.h"
#include "support/mapped_libraries.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using tools::CatalogueMode;

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() : server(ca()) {}
  void SetUp() override { HttpClient::SetExtraCaFile(ca()); }
  void TearDown() override { HttpClient::SetExtraCaFile(""); }
  std::string ca() const { return (dir.path() / "ca.pem").string(); }
  std::string Catalogue() const {
    return server.origin() + tools::kCataloguePath + "game/play-store";
  }

  test::TempDir dir;
  tools::HouseAdsServer server;
};

TEST_F(HttpClientTest, GetsABodyWithItsStatus) {
  HttpResponse ok = HttpClient::Get(Catalogue());
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.status, 200);
  EXPECT_NE(ok.body.find("\"games\""), std::string::npos);

  server.SetMode(CatalogueMode::ServerError);
  HttpResponse error = HttpClient::Get(Catalogue());
  EXPECT_TRUE(error.answered);
  EXPECT_EQ(error.status, 500);
  EXPECT_FALSE(error.ok()) << "an error status is no success, whatever the body";
}

TEST_F(HttpClientTest, RefusesAServerWhoseCertificateIsNotTrusted) {
  HttpClient::SetExtraCaFile("");
  HttpResponse r = HttpClient::Get(Catalogue());
  EXPECT_FALSE(r.answered);
  EXPECT_FALSE(r.error.empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, SpeaksOnlyHttpAndHttps) {
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "gopher://127.0.0.1/",
                          "dict://127.0.0.1:1/", "scp://127.0.0.1/x", ""}) {
    SCOPED_TRACE(url);
    HttpResponse r = HttpClient::Get(url);
    EXPECT_FALSE(r.answered);
    EXPECT_TRUE(r.body.empty());
  }
}

TEST(HttpClient, ReservedNamesFailAtOnce) {
  // The game's default catalogue host is one of these: asking it must not even load the HTTP
  // library, which is most of a launch when it is mapped up front.
  const bool loadedBefore = test::LibraryMapped("libcurl.so.4");
  for (const char* url : {"https://games.rigrally.invalid/x", "https://INVALID./",
                          "http://a.b.invalid:8/", "https://user:pw@x.INVALID:443?q#f"}) {
    SCOPED_TRACE(url);
    HttpResponse r = HttpClient::Get(url);
    EXPECT_FALSE(r.answered);
    EXPECT_NE(r.error.find("reserved"), std::string::npos);
  }
  if (!loadedBefore) EXPECT_FALSE(test::LibraryMapped("libcurl.so.4"));
}

TEST_F(HttpClientTest, StopsAtTheTimeoutAndAtTheBodyCap) {
  // The answer would come after 20 s; the client gives up at 0.3 s. The bound is 30 times that,
  // for a loaded machine, and still far below the answer.
  server.SetMode(CatalogueMode::Slow);
  server.SetSlowMs(20000);
  HttpRequestOptions quick;
  quick.timeoutMs = 300;
  const auto start = std::chrono::steady_clock::now();
  HttpResponse slow = HttpClient::Get(Catalogue(), quick);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(slow.answered);
  EXPECT_LT(took, 10.0);

  server.SetMode(CatalogueMode::Huge);
  HttpResponse huge = HttpClient::Get(Catalogue());
  EXPECT_FALSE(huge.answered);
  EXPECT_NE(huge.error.find("larger than"), std::string::npos) << huge.error;
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyToHttpsOnTheSameHostAndAtMostFive) {
  test::TempDir plainDir;
  tools::HouseAdsServer plain((plainDir.path() / "ca.pem").string(), 0,
                              tools::Transport::PlainHttp);
  // The same server under another name its certificate holds, and another port on this host.
  const std::string otherName = "https://localhost:" + std::to_string(server.port());
  const struct {
    std::string target;  // empty: this server
    int hops;
    std::string refusal;  // empty: followed
  } cases[] = {{"", 1, ""},
               {"", 5, ""},
               {"", 6, "more than 5 redirects"},
               {plain.origin(), 1, "a redirect away from https"},
               {"", 3, ""},
               {plain.origin(), 3, "a redirect away from https"},
               {otherName, 1, "a redirect to another host"},
               {"https://127.0.0.1:1", 2, "a redirect to another host"}};
  for (const auto& c : cases) {
    for (CatalogueMode mode : {CatalogueMode::RedirectCatalogue, CatalogueMode::RedirectPictures}) {
      const bool pictures = mode == CatalogueMode::RedirectPictures;
      SCOPED_TRACE(testing::Message() << (pictures ? "picture" : "catalogue") << " via " << c.hops
                                      << " redirects to " << (c.target.empty() ? "here" : c.target));
      server.SetMode(mode);
      server.SetRedirect(c.target, c.hops);
      server.ClearRequests();
      if (pictures) {
        auto request = TextureRequest::Get(server.origin() + "/images/banner.png");
        for (int i = 0; i < 10000 && !request->done(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(request->done());
        EXPECT_EQ(request->result(), c.refusal.empty() ? TextureRequest::Result::Success
                                                       : TextureRequest::Result::ConnectionError);
        EXPECT_NE(request->error().find(c.refusal), std::string::npos) << request->error();
      } else {
        HttpResponse r = HttpClient::Get(Catalogue());
        EXPECT_EQ(r.ok(), c.refusal.empty()) << r.error;
        EXPECT_EQ(r.body.find("\"games\"") != std::string::npos, c.refusal.empty());
        if (!c.refusal.empty()) {
          EXPECT_EQ(r.error.rfind("refused " + c.refusal + ": ", 0), 0u) << r.error;
        }
      }
      const auto asked = server.requests();
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(asked.back().rfind("/moved/", 0) == 0, c.refusal.empty())
          << "the redirect's end is asked for only when it may be";
      EXPECT_EQ(asked.size(), static_cast<std::size_t>(std::min(c.hops, 5)) +
                                  (c.refusal.empty() || c.hops > 5 ? 1 : 0));
      EXPECT_TRUE(plain.requests().empty()) << "nothing ever goes out in clear text";
    }
  }
}

TEST_F(HttpClientTest, AnHttpsOnlyRequestRefusesAPlainAddress) {
  test::TempDir plainDir;
  tools::HouseAdsServer plain((plainDir.path() / "ca.pem").string(), 0,
                              tools::Transport::PlainHttp);
  HttpRequestOptions httpsOnly;
  httpsOnly.httpsOnly = true;
  HttpResponse refused = HttpClient::Get(plain.origin() + "/images/banner.png", httpsOnly);
  EXPECT_FALSE(refused.answered);
  EXPECT_EQ(refused.error, "refused: the address is not https");
  auto picture = TextureRequest::Get(plain.origin() + "/images/banner.png");
  for (int i = 0; i < 10000 && !picture->done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(picture->result(), TextureRequest::Result::ConnectionError);
  EXPECT_TRUE(plain.requests().empty());
  // Without the option the plain server answers: the refusal above is the option's.
  EXPECT_TRUE(HttpClient::Get(plain.origin() + "/images/banner.png").ok());
}

// The downloads below are waited for up to 5-10 s of wall time: a wait, not a measure (a
// loopback download takes milliseconds), hundreds of times what a loaded machine needs.
TEST_F(HttpClientTest, TextureRequestsDownloadOnAWorkerAndReportEachOutcome) {
  const struct {
    std::string path;
    TextureRequest::Result result;
  } cases[] = {{"/images/banner.png", TextureRequest::Result::Success},
               {"/images/broken.png", TextureRequest::Result::DataProcessingError},
               {"/images/missing.png", TextureRequest::Result::ProtocolError}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto request = TextureRequest::Get(server.origin() + c.path);
    for (int i = 0; i < 5000 && !request->done(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(request->done());
    EXPECT_EQ(request->result(), c.result);
    EXPECT_EQ(static_cast<bool>(request->texture()), c.result == TextureRequest::Result::Success);
  }
  auto refused = TextureRequest::Get("https://127.0.0.1:1/none.png");
  for (int i = 0; i < 5000 && !refused->done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(refused->result(), TextureRequest::Result::ConnectionError);
}

TEST_F(HttpClientTest, DroppingARunningDownloadCancelsIt) {
  // Uncancelled, the download would wait 30 s for the answer; cancelled it ends at the
  // client's next progress poll (about 0.1 s here). The bound leaves a loaded machine 50 times
  // the quiet figure and stays far below the answer.
  server.SetMode(CatalogueMode::Slow);
  server.SetSlowMs(30000);
  const auto start = std::chrono::steady_clock::now();
  {
    auto request = TextureRequest::Get(Catalogue());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 10.0);
}

// A PNG header claiming the given size, with nothing valid after it.
std::string PngHeader(unsigned width, unsigned height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\x0dIHDR", 8);
  for (unsigned v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xff);
  png += std::string("\x08\x06\0\0\0", 5);
  png += std::string(4, '\0');  // CRC, not checked by the header reader
  return png;
}

TEST(ImageDecoder, BadOrOversizedPicturesGiveNoTexture) {
  const std::string cases[] = {"",
                               "not a picture",
                               PngHeader(3000, 10),
                               PngHeader(10, 3000),
                               PngHeader(0, 10),
                               PngHeader(64, 64)};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    EXPECT_FALSE(DecodeTexture(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  std::string tooMany(kMaxImageBytes + 1, '\0');
  EXPECT_FALSE(
      DecodeTexture(reinterpret_cast<const std::uint8_t*>(tooMany.data()), tooMany.size()));
}

// Files the fuzzer found: each once broke the decoder (JPEG Huffman tables, a chunk claiming
// gigabytes, empty image-data chunks); now each is refused or decoded safely. JPEG is not
// decoded at all.
TEST(ImageDecoder, FilesTheFuzzerFoundAreHandled) {
  const std::pair<const char*, bool> cases[] = {{"small.png", true},
                                                {"small.jpg", false},
                                                {"jpeg-huffman-overflow.jpg", false},
                                                {"jpeg-fill-bytes-huffman-overflow.jpg", false},
                                                {"png-huge-chunk.png", false},
                                                {"png-empty-first-data-chunk.png", false},
                                                {"png-empty-data-chunk-cut-short.png", false},
                                                {"jpeg-inconsistent-huffman-code.jpg", false},
                                                {"jpeg-huffman-decode-out-of-bounds.jpg", false}};
  for (auto [name, decodes] : cases) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(RR_SOURCE_DIR) + "/tests/fuzz/seeds/image/" + name,
                     std::ios::binary);
    ASSERT_TRUE(in);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    TextureRef texture =
        DecodeTexture(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(static_cast<bool>(texture), decodes);
    if (texture) {
      EXPECT_EQ(texture->width * texture->height * 4u, texture->rgba.size());
    }
  }
}

TEST(JsonReader, FillsRecordsByKeyAndLeavesTheRestEmpty) {
  auto root = ReadJsonObject(
      R"({"response":"ok","count":3,"games":[{"google_link":"g","logo_potrait":7},5,"x",)"
      R"({"game_name":"second"}],"nested":{"a":"b"}})");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->String("response"), "ok");
  EXPECT_EQ(root->String("count"), "") << "a number is not a text";
  EXPECT_EQ(root->String("missing"), "");
  ASSERT_EQ(root->Records("games").size(), 2u) << "elements that are not objects are left out";
  EXPECT_EQ(root->Records("games")[0].String("google_link"), "g");
  EXPECT_EQ(root->Records("games")[0].String("logo_potrait"), "");
  EXPECT_EQ(root->Records("games")[1].String("game_name"), "second");
  EXPECT_TRUE(root->Records("response").empty());
  std::string field = "kept";
  root->Read("missing", field);
  EXPECT_EQ(field, "kept");
}

TEST(JsonReader, AnythingButAnObjectGivesNoRecord) {
  for (const char* text : {"", "[]", "\"games\"", "42", "null", "{", "{\"a\":}", "{} trailing",
                           "<html></html>", "{\"a\":\"\xff\xfe\"}"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReadJsonObject(text));
  }
  EXPECT_TRUE(ReadJsonObject("  {}  "));
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(ReadJsonObject(deep));
  const std::string deepInside = "{\"games\":" + deep + "}";
  EXPECT_TRUE(ReadJsonObject(deepInside)) << "deep nesting costs nothing and crashes nothing";
}

TEST(JsonReader, ReadsAWholeDocumentAsATreeOfValues) {
  std::string error;
  auto doc = ParseJson(R"({"n":2,"f":0.5,"big":18446744073709551615,"b":true,"s":"x",)"
                       R"("list":[1,[2]],"none":null})",
                       error);
  ASSERT_TRUE(doc) << error;
  ASSERT_TRUE(doc->IsObject());
  EXPECT_TRUE(doc->Find("n")->IsInteger());
  EXPECT_EQ(doc->Find("n")->Integer(), 2);
  EXPECT_FALSE(doc->Find("f")->IsInteger());
  EXPECT_TRUE(doc->Find("f")->IsNumber());
  EXPECT_EQ(doc->Find("f")->Number(), 0.5);
  EXPECT_EQ(doc->Find("big")->Integer(), std::numeric_limits<long long>::max())
      << "a whole number too large reads as the nearest end, not wrapped";
  EXPECT_TRUE(doc->Find("b")->Bool());
  EXPECT_EQ(doc->Find("s")->String(), "x");
  ASSERT_EQ(doc->Find("list")->size(), 2u);
  EXPECT_EQ((*doc->Find("list"))[1][0].Integer(), 2);
  EXPECT_EQ(doc->Find("none")->kind(), JsonValue::Kind::Null);
  EXPECT_EQ(doc->Find("missing"), nullptr);

  const struct {
    std::string text, error;
  } bad[] = {
      {"{\"a\":}", "not valid JSON (at byte 6)"},
      {"1e999999", "not valid JSON"},
      {std::string(200, '[') + std::string(200, ']'), "not valid JSON (nested deeper than 128)"}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text.substr(0, 20));
    std::string why;
    EXPECT_FALSE(ParseJson(c.text, why));
    EXPECT_EQ(why, c.error);
  }
}

}  // namespace
}  // namespace rr
