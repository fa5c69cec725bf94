// The inspector line that tools and tests read out of a headless run.
#include "platform/scene_readout.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/engine.h"
#include "platform/engine_test_kit.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"
#include "support/harness.h"

namespace rr {
namespace {

using json = nlohmann::json;

// A small race screen: a few widgets, a hidden panel, a tagged truck and a persistent radio.
class InspectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.engine().StartScene(43);
    // This frame runs at time scale 1 and counts in both of the times checked below.
    h.Frame();
  }
  // Static, as it needs nothing from the fixture and is handed over as a plain function.
  static void Build(Scene& s) {
    SceneObject& canvas = s.CreateObject("Canvas");
    // The line break and the quotes must come out escaped, or the readout would be neither one
    // line nor valid JSON.
    s.CreateObject("Title", &canvas).Add<Text>().SetText("Lap 1\n\"Castle\"");
    s.CreateObject("Fuel", &canvas).Add<Image>().SetFillAmount(0.25f);
    s.CreateObject("Start", &canvas).Add<Button>().interactable = false;
    s.CreateObject("Volume", &canvas).Add<Slider>().SetValue(0.75f);
    SceneObject& pause = s.CreateObject("Pause", &canvas);
    // The clip is started before the panel is hidden, because a hidden object has to be listed
    // too, with the name of its clip.
    pause.Add<Animator>().Play("SlideIn");
    pause.SetActive(false);
    SceneObject& truck = s.CreateObject("Truck");
    truck.SetTag("Player");
    truck.transform().SetLocalPosition({1.5f, 0, -2});
    truck.Add<VehicleController>().canControl = false;
    SceneObject& radio = s.CreateObject("Radio");
    radio.Add<AudioSource>();
    // The radio goes to the persistent scene, so the readout has to cover that one as well as the
    // running scene.
    KeepAcrossScenes(radio);
  }
  test::Harness h;
  test::ScopedScene race{43, Build};
};

TEST_F(InspectorTest, DescribesTheRunningSceneOnOneLine) {
  // Neither 0.3 nor 0.6 is exact in binary. 0.3f widened to a double is about 0.300000012, which
  // would fail the check against 0.3 below, so the readout has to write the short decimal form.
  Time::SetScale(0.3f);
  MasterVolume::SetVolume(0.6f);
  h.Advance(0.5);
  const std::string line = ReadOutRunningScene();
  // Checked before parsing, since JSON allows line breaks between its tokens and the parser would
  // not notice one.
  ASSERT_EQ(line.find('\n'), std::string::npos) << line;
  const json j = json::parse(line);

  EXPECT_EQ(j["scene"], 43);
  // One frame in SetUp and 30 in the half second above make 31 frames of 1/60 s; the time scale
  // plays no part.
  EXPECT_NEAR(j["t"].get<double>(), 31.0 / 60, 1e-6) << "unscaled time since launch";
  // The first frame counts in full and the next 30 at 0.3 each: (1 + 9) / 60, about 0.167 s.
  EXPECT_NEAR(j["gameTime"].get<double>(), (1 + 30 * 0.3) / 60, 1e-6);
  EXPECT_DOUBLE_EQ(j["timeScale"].get<double>(), 0.3) << "read as the number it was set to";
  EXPECT_DOUBLE_EQ(j["masterVolume"].get<double>(), 0.6);

  std::map<std::string, json> byPath;
  for (const json& o : j["objects"]) byPath[o["path"]] = o;
  // Paths are also kept in a list because the map sorts its keys and so loses the order in which
  // the readout gives the objects.
  std::vector<std::string> paths;
  for (const json& o : j["objects"]) paths.push_back(o["path"]);
  EXPECT_EQ(paths,
            (std::vector<std::string>{"Canvas", "Canvas/Title", "Canvas/Fuel", "Canvas/Start",
                                      "Canvas/Volume", "Canvas/Pause", "Truck", "Radio"}));

  // Compared as a whole: an object with nothing special to show has these two keys and no others.
  EXPECT_EQ(byPath["Canvas"], (json{{"path", "Canvas"}, {"active", true}}));
  EXPECT_EQ(byPath["Canvas/Title"]["text"], "Lap 1\n\"Castle\"");
  EXPECT_DOUBLE_EQ(byPath["Canvas/Fuel"]["fill"].get<double>(), 0.25);
  EXPECT_EQ(byPath["Canvas/Start"]["interactable"], false);
  EXPECT_DOUBLE_EQ(byPath["Canvas/Volume"]["value"].get<double>(), 0.75);
  EXPECT_EQ(byPath["Canvas/Pause"]["active"], false);
  EXPECT_EQ(byPath["Canvas/Pause"]["anim"], "SlideIn");
  // The key is left out for an untagged object, not written empty.
  EXPECT_FALSE(byPath["Canvas/Title"].contains("tag"));

  const json& truck = byPath["Truck"];
  EXPECT_EQ(truck["tag"], "Player");
  EXPECT_EQ(truck["control"], false);
  // The JSON library compares whole and fractional numbers by value, so the 0 and -2 here match
  // however they were written.
  EXPECT_EQ(truck["position"], (json{1.5, 0, -2}));
  EXPECT_EQ(byPath["Radio"]["audio"]["playing"], false);
}

TEST_F(InspectorTest, WritesBytesThatAreNotUtf8AsReplacementCharacters) {
  // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
  // would join \x9f. The first four escapes form two valid characters; \xff and \xfe can never
  // occur in UTF-8, and the last \xc3 lacks its second byte.
  FindObject("Canvas/Title")
      ->Get<Text>()
      ->SetText(
          "Gr\xc3\xb6\xc3\x9f"
          "e \xff\xfe end \xc3");
  // A bad byte in a name reaches the readout through the path, which must be repaired just as the
  // text is.
  FindObject("Truck")->SetName("Dr\xe9ver");
  const std::string line = ReadOutRunningScene();
  const json j = json::parse(line);  // valid UTF-8 throughout
  std::vector<std::string> texts, paths;
  for (const json& o : j["objects"]) {
    paths.push_back(o["path"]);
    if (o.contains("text")) texts.push_back(o["text"]);
  }
  // Each bad byte gives its own replacement, so the neighbouring \xff and \xfe become two, while
  // the valid characters stay as they were.
  EXPECT_EQ(texts, std::vector<std::string>{"Gr\xc3\xb6\xc3\x9f"
                                            "e \xef\xbf\xbd\xef\xbf\xbd end \xef\xbf\xbd"});
  EXPECT_NE(std::find(paths.begin(), paths.end(), "Dr\xef\xbf\xbdver"), paths.end()) << line;
}

}  // namespace
}  // namespace rr
