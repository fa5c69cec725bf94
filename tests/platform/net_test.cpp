// The engine's network parts: the HTTP client's rules (schemes, certificates, timeout, body
// cap), picture decoding with its caps, picture downloads on a worker thread, and the JSON
// reader's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "house_ads_server.h"
#include "platform/net/http_client.h"
#include "platform/net/image_decoder.h"
#include "platform/net/json_reader.h"
#include "platform/net/texture_request.h"
#include "support/json_reference.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using tools::CatalogueMode;

// Each test gets its own directory and its own server. The server is built with the path that ca()
// gives, and SetUp hands the client the same path, so the client trusts this server's certificate.
// The CA file is a static setting of HttpClient and outlives the fixture, which is why TearDown
// sets it again.
class HttpClientTest : public ::testing::Test {
 protected:
  // ca() reads dir inside the initializer list. That works because dir is declared before server
  // and is therefore already built.
  HttpClientTest() : server(ca()) {}
  void SetUp() override { HttpClient::SetExtraCaFile(ca()); }
  void TearDown() override { HttpClient::SetExtraCaFile(""); }
  std::string ca() const { return (dir.path() / "ca.pem").string(); }
  std::string Catalogue() const {
    return server.origin() + tools::kCataloguePath + "game/play-store";
  }

  // Keep dir above server. Members are built in the order of declaration, and the server's
  // initializer needs the directory's path; destruction runs the other way, so the server ends
  // before its directory does.
  test::TempDir dir;
  tools::HouseAdsServer server;
};

// Separates two questions that callers must not mix up: answered says that a response came back,
// ok() also asks for a good status. A 500 is answered but not ok.
TEST_F(HttpClientTest, GetsABodyWithItsStatus) {
  HttpResponse ok = HttpClient::Get(Catalogue());
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.status, 200);
  EXPECT_NE(ok.body.find("\"games\""), std::string::npos);

  // The mode stays on the server until it is set again, so the second Get asks the very same
  // address and differs in the answer alone.
  server.SetMode(CatalogueMode::ServerError);
  HttpResponse error = HttpClient::Get(Catalogue());
  EXPECT_TRUE(error.answered);
  EXPECT_EQ(error.status, 500);
  EXPECT_FALSE(error.ok()) << "an error status is no success, whatever the body";
}

TEST_F(HttpClientTest, RefusesAServerWhoseCertificateIsNotTrusted) {
  // Takes back the CA file that SetUp gave. The server runs on unchanged, so the trust setting is
  // the one difference from the test above.
  HttpClient::SetExtraCaFile("");
  HttpResponse r = HttpClient::Get(Catalogue());
  EXPECT_FALSE(r.answered);
  EXPECT_FALSE(r.error.empty());
  // The TLS handshake comes before any HTTP data, so a refused certificate must leave no request
  // in the server's list. An entry here would mean that the address and headers had already gone
  // out.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, SpeaksOnlyHttpAndHttps) {
  // The file address matters most: a client that accepted it would need no server at all and would
  // hand back the text of a local file. That is why the body is checked along with answered.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "gopher://127.0.0.1/",
                          "dict://127.0.0.1:1/", "scp://127.0.0.1/x", ""}) {
    SCOPED_TRACE(url);
    HttpResponse r = HttpClient::Get(url);
    EXPECT_FALSE(r.answered);
    EXPECT_TRUE(r.body.empty());
  }
}

// Uses no fixture and no server, because the refusal has to come from the address alone.
TEST(HttpClient, ReservedNamesFailAtOnce) {
  // The game's default catalogue host is one of these: asking it never starts a request.
  for (const char* url : {"https://games.rigrally.invalid/x", "https://INVALID./",
                          "http://a.b.invalid:8/", "https://user:pw@x.INVALID:443?q#f"}) {
    SCOPED_TRACE(url);
    HttpResponse r = HttpClient::Get(url);
    EXPECT_FALSE(r.answered);
    // Checks the wording as well as the failure. A name lookup that failed would also leave
    // answered false, but would not show that the name was refused for being reserved.
    EXPECT_NE(r.error.find("reserved"), std::string::npos);
  }
}

TEST_F(HttpClientTest, StopsAtTheTimeoutAndAtTheBodyCap) {
  // The answer would come after 20 s; the client gives up at 0.3 s. The bound is 30 times that,
  // for a loaded machine, and still far below the answer.
  server.SetMode(CatalogueMode::Slow);
  server.SetSlowMs(20000);
  HttpRequestOptions quick;
  quick.timeoutMs = 300;
  // The steady clock is not moved by changes to the system time, so the measured span can't jump.
  const auto start = std::chrono::steady_clock::now();
  HttpResponse slow = HttpClient::Get(Catalogue(), quick);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(slow.answered);
  EXPECT_LT(took, 10.0);

  // This request goes out with the default options, so the 300 ms limit above does not apply to it
  // and the body cap is what ends it. An answer that breaks the cap is dropped whole: answered is
  // false although the server did reply.
  server.SetMode(CatalogueMode::Huge);
  HttpResponse huge = HttpClient::Get(Catalogue());
  EXPECT_FALSE(huge.answered);
  EXPECT_NE(huge.error.find("larger than"), std::string::npos) << huge.error;
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyToHttpsOnTheSameHostAndAtMostFive) {
  test::TempDir plainDir;
  // A second server that speaks clear text. It gets a path in a directory of its own, so it can't
  // disturb the CA file that the client trusts for the first server.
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
    // Runs each row twice, once for a catalogue through HttpClient::Get and once for a picture
    // through TextureRequest, so both ways out must keep the same redirect rules. Eight rows make
    // 16 rounds.
    for (CatalogueMode mode : {CatalogueMode::RedirectCatalogue, CatalogueMode::RedirectPictures}) {
      const bool pictures = mode == CatalogueMode::RedirectPictures;
      SCOPED_TRACE(testing::Message()
                   << (pictures ? "picture" : "catalogue") << " via " << c.hops << " redirects to "
                   << (c.target.empty() ? "here" : c.target));
      server.SetMode(mode);
      server.SetRedirect(c.target, c.hops);
      // All rounds share one server. Without this the counts below would include the requests of
      // earlier rounds.
      server.ClearRequests();
      if (pictures) {
        auto request = TextureRequest::Get(server.origin() + "/images/banner.png");
        // The download runs on a worker, so the test polls done() about once a millisecond and
        // stops after 10000 tries. The assertion after the loop tells a finished request from a
        // wait that ran out.
        for (int i = 0; i < 10000 && !request->done(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(request->done());
        // A refused redirect reaches the caller of a picture as ConnectionError, the same result
        // as a server that can't be reached; the text in error() tells them apart.
        EXPECT_EQ(request->result(), c.refusal.empty() ? TextureRequest::Result::Success
                                                       : TextureRequest::Result::ConnectionError);
        EXPECT_NE(request->error().find(c.refusal), std::string::npos) << request->error();
      } else {
        HttpResponse r = HttpClient::Get(Catalogue());
        EXPECT_EQ(r.ok(), c.refusal.empty()) << r.error;
        EXPECT_EQ(r.body.find("\"games\"") != std::string::npos, c.refusal.empty());
        if (!c.refusal.empty()) {
          // rfind with position 0 can match at the start alone, so this is a test for a prefix.
          // The error must begin with, for example, "refused more than 5 redirects: "; what
          // follows the colon is left open.
          EXPECT_EQ(r.error.rfind("refused " + c.refusal + ": ", 0), 0u) << r.error;
        }
      }
      const auto asked = server.requests();
      ASSERT_FALSE(asked.empty());
      // Requests are listed in order, so the last one shows how far the client went. It starts
      // with /moved/ exactly when the chain was followed to its end.
      EXPECT_EQ(asked.back().rfind("/moved/", 0) == 0, c.refusal.empty())
          << "the redirect's end is asked for only when it may be";
      // Counts the first request plus the redirects followed on this server. One allowed hop gives
      // 1 + 1 = 2 requests and five give 5 + 1 = 6. Six hops also give 5 + 1 = 6: the first
      // request and five redirects, then the sixth is refused. Three hops towards another origin
      // give 3 + 0 = 3, because the third redirect is refused before anything is sent.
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
  // With httpsOnly set the scheme is judged before anything is sent. The error is compared whole,
  // and it differs from the redirect errors, which name the redirect as the reason.
  HttpResponse refused = HttpClient::Get(plain.origin() + "/images/banner.png", httpsOnly);
  EXPECT_FALSE(refused.answered);
  EXPECT_EQ(refused.error, "refused: the address is not https");
  // TextureRequest::Get is given no option here and still refuses the plain address, so picture
  // downloads keep to https on their own account.
  auto picture = TextureRequest::Get(plain.origin() + "/images/banner.png");
  for (int i = 0; i < 10000 && !picture->done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(picture->result(), TextureRequest::Result::ConnectionError);
  // Asked after both attempts, so it covers the plain request and the picture. It has to come
  // before the last check, which does reach this server.
  EXPECT_TRUE(plain.requests().empty());
  // Without the option the plain server answers: the refusal above is the option's.
  EXPECT_TRUE(HttpClient::Get(plain.origin() + "/images/banner.png").ok());
}

// The downloads below are waited for up to 5-10 s of wall time: a wait, not a measure (a
// loopback download takes milliseconds), hundreds of times what a loaded machine needs.
TEST_F(HttpClientTest, TextureRequestsDownloadOnAWorkerAndReportEachOutcome) {
  // Each row drives the request to a different end: a picture that decodes, an answer that arrives
  // but can't be decoded, and an error status from the server. A failure to connect needs another
  // address and follows after the loop.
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
    // texture() must be set exactly when the result is Success, so a caller may test either one.
    EXPECT_EQ(static_cast<bool>(request->texture()), c.result == TextureRequest::Result::Success);
  }
  // Port 1 of this machine is expected to have no listener, so the connection itself fails and no
  // answer is there to judge.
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
    // The inner block ends the request's life before the clock is read, so any waiting done while
    // it is dropped falls inside the measured time. The address is a catalogue and not a picture,
    // which makes no difference: the answer is not waited for.
    auto request = TextureRequest::Get(Catalogue());
    // Gives the worker time to get going, so that a running download is dropped and not one that
    // has yet to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 10.0);
}

// A PNG header claiming the given size, with nothing valid after it.
std::string PngHeader(unsigned width, unsigned height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  // The length is passed because the text holds zero bytes: built from the pointer alone, the
  // string would end at the first of them and come out empty. The five bytes added after the size
  // need the same care.
  png += std::string("\0\0\0\x0dIHDR", 8);
  // Writes each number as four bytes, highest first, as PNG stores them. 3000 is 0x0BB8 and
  // becomes 00 00 0B B8.
  for (unsigned v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xff);
  png += std::string("\x08\x06\0\0\0", 5);
  png += std::string(4, '\0');  // CRC, not checked by the header reader
  return png;
}

TEST(ImageDecoder, BadOrOversizedPicturesGiveNoTexture) {
  // The table covers input that is no PNG, a side that is too long in either direction, and a
  // width of zero. The last row has a modest size, 64 by 64, and lacks the picture data that
  // should follow the header.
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
  // One byte more than the cap is the smallest input that the size rule has to refuse.
  std::string tooMany(kMaxImageBytes + 1, '\0');
  EXPECT_FALSE(
      DecodeTexture(reinterpret_cast<const std::uint8_t*>(tooMany.data()), tooMany.size()));
}

// Files the fuzzer found: each once broke the decoder (JPEG Huffman tables, a chunk claiming
// gigabytes, empty image-data chunks); now each is refused or decoded safely. JPEG is not
// decoded at all.
TEST(ImageDecoder, FilesTheFuzzerFoundAreHandled) {
  // The second value says whether a texture is expected. small.png is the row that must decode;
  // without it a decoder that refused everything would pass.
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
    // Opened as binary so that no platform changes line ends inside the picture. The path starts
    // at the source tree, so the test does not depend on the directory it is run from.
    std::ifstream in(std::string(RR_SOURCE_DIR) + "/tests/fuzz/seeds/image/" + name,
                     std::ios::binary);
    // Needed because most rows expect no texture: an unread file would give empty bytes and look
    // like a correct refusal.
    ASSERT_TRUE(in);
    // The extra parentheses keep this from being read as the declaration of a function; the braces
    // stand for the end iterator.
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    TextureRef texture =
        DecodeTexture(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(static_cast<bool>(texture), decodes);
    if (texture) {
      // The buffer must hold four bytes for each pixel with no padding: 2 by 3 pixels would need
      // 24 bytes. Code that walks the buffer by width and height relies on it.
      EXPECT_EQ(texture->width * texture->height * 4u, texture->rgba.size());
    }
  }
}

TEST(JsonReader, FillsRecordsByKeyAndLeavesTheRestEmpty) {
  // The games array has four elements: an object, 5, a text and another object. Records keeps the
  // two objects and closes the gaps, so the object at place 3 of the array is record 1.
  auto root = ReadJsonObject(
      R"({"response":"ok","count":3,"games":[{"google_link":"g","logo_potrait":7},5,"x",)"
      R"({"game_name":"second"}],"nested":{"a":"b"}})");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->String("response"), "ok");
  EXPECT_EQ(root->String("count"), "") << "a number is not a text";
  EXPECT_EQ(root->String("missing"), "");
  ASSERT_EQ(root->Records("games").size(), 2u) << "elements that are not objects are left out";
  EXPECT_EQ(root->Records("games")[0].String("google_link"), "g");
  // The key is there but holds 7. String gives an empty text for it, just as for a missing key, so
  // callers can't tell the two apart this way.
  EXPECT_EQ(root->Records("games")[0].String("logo_potrait"), "");
  EXPECT_EQ(root->Records("games")[1].String("game_name"), "second");
  // Asking for records under a key that holds a text gives an empty list and no failure.
  EXPECT_TRUE(root->Records("response").empty());
  std::string field = "kept";
  // Read writes to the field when it has something to write and otherwise leaves it alone, so a
  // default set beforehand survives. String would have returned an empty text here.
  root->Read("missing", field);
  EXPECT_EQ(field, "kept");
}

TEST(JsonReader, AnythingButAnObjectGivesNoRecord) {
  // Mixes valid JSON of other kinds, such as an array or a number, with broken syntax, text after
  // the object, and bytes that are not UTF-8. The caller sees the same result for all: no record.
  for (const char* text : {"", "[]", "\"games\"", "42", "null", "{", "{\"a\":}", "{} trailing",
                           "<html></html>", "{\"a\":\"\xff\xfe\"}"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReadJsonObject(text));
  }
  // White space around the object is allowed, and an object without keys still counts as a record.
  EXPECT_TRUE(ReadJsonObject("  {}  "));
  // This text is refused because its outermost value is an array. It serves again below as a value
  // inside an object.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(ReadJsonObject(deep));
  // Under a key the same nesting is accepted, so ReadJsonObject does not share the limit of 128
  // levels that ParseJson is held to further down.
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
  // The text is 2^64 - 1, and the largest long long is 2^63 - 1, or 9223372036854775807. Integer()
  // stops at that end; wrapping would have given -1.
  EXPECT_EQ(doc->Find("big")->Integer(), std::numeric_limits<long long>::max())
      << "a whole number too large reads as the nearest end, not wrapped";
  EXPECT_TRUE(doc->Find("b")->Bool());
  EXPECT_EQ(doc->Find("s")->String(), "x");
  ASSERT_EQ(doc->Find("list")->size(), 2u);
  EXPECT_EQ((*doc->Find("list"))[1][0].Integer(), 2);
  // A key whose value is null is found and has the kind Null, while a key that is absent gives a
  // null pointer. Test the pointer before using what Find returns.
  EXPECT_EQ(doc->Find("none")->kind(), JsonValue::Kind::Null);
  EXPECT_EQ(doc->Find("missing"), nullptr);

  // Three forms of refusal. A syntax error names a byte counted from 1: in {"a":} the closing
  // brace is byte 6. A number beyond the range of a double names no byte, and nesting past the
  // limit names the limit; 200 levels exceed 128.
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

// Every document, good or bad, reads as the general library reads it: the same tree, down to the
// bits of each number, or a refusal where it refuses (at the same byte, for a syntax error).
TEST(JsonReader, ReadsEveryDocumentAsAStrictGeneralReaderDoes) {
  // The table holds no expected results: the reference library decides each one below, so a new
  // document can be added without working out its answer. The rows sit on the edges: whole numbers
  // on both sides of the 64-bit limits, reals too large or too small, lone and paired surrogates,
  // malformed UTF-8, and repeated keys. The last row passes its length to keep the zero byte
  // inside it.
  std::vector<std::string> docs = {"0",
                                   "-0",
                                   "1",
                                   "-1",
                                   "9223372036854775807",
                                   "9223372036854775808",
                                   "-9223372036854775808",
                                   "-9223372036854775809",
                                   "18446744073709551615",
                                   "18446744073709551616",
                                   "1.5",
                                   "-0.0",
                                   "1e2",
                                   "1E+2",
                                   "1e-2",
                                   "2.5e-400",
                                   "1e400",
                                   "-1e400",
                                   "0.1",
                                   "123456789012345678901234567890",
                                   "01",
                                   "1.",
                                   ".5",
                                   "-",
                                   "+1",
                                   "1e",
                                   "1e+",
                                   "0x10",
                                   "Infinity",
                                   "NaN",
                                   "--1",
                                   "true",
                                   "false",
                                   "null",
                                   "tru",
                                   "nul",
                                   "True",
                                   "",
                                   " ",
                                   "\xEF\xBB\xBF{}",
                                   "\xEF\xBB{}",
                                   "\"\"",
                                   "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"",
                                   "\"\\u0041\\u00e9\\u20AC\"",
                                   "\"\\ud83d\\ude00\"",
                                   "\"\\ud83d\"",
                                   "\"\\ude00\"",
                                   "\"\\ud83d\\u0041\"",
                                   "\"\\u00G1\"",
                                   "\"\\x\"",
                                   "\"a\nb\"",
                                   "\"a\tb\"",
                                   "\"\x7f\"",
                                   "\"unterminated",
                                   "\"\xc3\xa9\"",
                                   "\"\xe2\x82\xac\"",
                                   "\"\xf0\x9f\x98\x80\"",
                                   "\"\xc0\xaf\"",
                                   "\"\xe0\x80\xaf\"",
                                   "\"\xed\xa0\x80\"",
                                   "\"\xf4\x90\x80\x80\"",
                                   "\"\xf5\x80\x80\x80\"",
                                   "\"\xc3\"",
                                   "\"\xe2\x82\"",
                                   "\"\x80\"",
                                   "\"\xff\"",
                                   "[]",
                                   "[ ]",
                                   "[1,2]",
                                   "[1,]",
                                   "[,1]",
                                   "[1 2]",
                                   "[[[]]]",
                                   "[",
                                   "]",
                                   "{}",
                                   "{ }",
                                   "{\"a\":1}",
                                   "{\"a\":1,}",
                                   "{\"a\" 1}",
                                   "{a:1}",
                                   "{\"b\":1,\"a\":2}",
                                   "{\"a\":1,\"a\":2}",
                                   "{\"a\":1,\"b\":2,\"a\":3}",
                                   "{\"a\":{\"a\":[]}}",
                                   "{1:2}",
                                   "{\"a\":}",
                                   "{} {}",
                                   "[] x",
                                   "1 2",
                                   "\t\r\n 1 \t\r\n",
                                   "[1e5,-2.25,3]",
                                   std::string("\"a\0b\"", 5)};
  // Every file the game reads, and a few hundred damaged copies of one level.
  const std::filesystem::path assets = std::filesystem::path(RR_SOURCE_DIR) / "assets";
  std::string level;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    docs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Keeps a copy of the first 3.json found as raw material for the damaged documents. It has to
    // be a copy, since docs goes on growing and may move its strings.
    if (level.empty() && entry.path().filename() == "3.json") level = docs.back();
  }
  // An empty level would make the damaged text empty too, and the remainder by its size would then
  // divide by zero.
  ASSERT_FALSE(level.empty());
  // The fixed seed gives the same numbers on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // Mostly characters that mean something in JSON, so that the damage hits the grammar. The two
  // bytes of one UTF-8 character are drawn separately, which also puts halves of characters into
  // the text.
  const std::string alphabet = "{}[]\",:-+.eE0123456789 \\u\xc3\xa9tfn";
  for (int i = 0; i < 300; ++i) {
    // Keeps the first 1 to 600 bytes; substr stops at the end if the level is shorter. The cut
    // alone mostly leaves brackets open.
    std::string damaged = level.substr(0, 1 + random() % 600);
    for (int k = 0; k < 3; ++k) {
      // Drawn again for each of the three changes because the size changes between them. It stays
      // below the current size, so writing, erasing and inserting are all in range.
      const std::size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0:
          damaged[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          damaged.erase(at, 1 + random() % 3);
          break;
        default:
          damaged.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
      }
      // Erasing up to three bytes can use up a very short text. One character is put back so that
      // the next remainder has a size above zero.
      if (damaged.empty()) damaged = "x";
    }
    docs.push_back(damaged);
  }

  int accepted = 0;
  for (const std::string& doc : docs) {
    SCOPED_TRACE(doc.substr(0, 60));
    std::string error;
    const std::optional<JsonValue> ours = ParseJson(doc, error);
    nlohmann::json ref;
    std::string refError;
    // The handler for parse_error must come first, because it derives from the general exception
    // that the second one catches. Just the first has a byte to report; the second covers refusals
    // such as 1e400, which is well formed but out of range.
    try {
      ref = nlohmann::json::parse(doc);
    } catch (const nlohmann::json::parse_error& e) {
      refError = "not valid JSON (at byte " + std::to_string(e.byte) + ")";
    } catch (const nlohmann::json::exception&) {
      refError = "not valid JSON";
    }
    // Both readers must refuse the same documents. The loop then moves on, since there is no tree
    // to compare.
    if (!refError.empty()) {
      EXPECT_FALSE(ours);
      // Where a syntax error is counted from may differ by a byte or two.
      if (refError == "not valid JSON")
        EXPECT_EQ(error, refError);
      else
        EXPECT_EQ(error.rfind("not valid JSON (at byte ", 0), 0u) << error;
      continue;
    }
    // Stops the test at a wrong refusal, because the next check reads through the optional.
    ASSERT_TRUE(ours) << error;
    std::string where;
    EXPECT_TRUE(test::SameAsReference(ref, *ours, &where)) << "differs at " << where;
    ++accepted;
  }
  // Refusals on both sides count as agreement, so the loop alone would pass if neither reader
  // accepted anything.
  EXPECT_GT(accepted, 40) << "the table reads some documents";
}

}  // namespace
}  // namespace rr
