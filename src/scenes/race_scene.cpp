#include "core/sound_manager.h"
#include "platform/camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/game_manager.h"
#include "scenes/house_ad_slots.h"
#include "scenes/scene_builders.h"
#include "scenes/ui_builder.h"

namespace rr {
namespace {

constexpr Color kPanelShade{0, 0, 0, 0.55f};

GameObject& AddCamera(Scene& scene, GameObject& parent, const std::string& name, Vector3 at,
                      bool active) {
  GameObject& object = scene.CreateObject(name, &parent);
  object.AddComponent<Camera>();
  object.transform().localPosition = at;
  object.SetActive(active);
  return object;
}

// One level: a straight flat road, its start point and an opponent beside the start.
void AddLevel(Scene& scene, GameObject& levels, int index, GameManager& race) {
  GameObject& level = scene.CreateObject("Level" + std::to_string(index), &levels);
  level.transform().localPosition = {index * 400.0f, 0, 0};

  GameObject& road = scene.CreateObject("Road", &level);
  road.transform().localScale = {12, 0.5f, 300};

  GameObject& start = scene.CreateObject("StartPoint", &level);
  const float heading = static_cast<float>((index * 37) % 360);
  const float tilt = index % 3 == 1 ? 6.0f : 0.0f;  // some starts sit on a slope
  start.transform().localPosition = {0, 0.6f, -120};
  start.transform().localRotation = Quaternion::Euler(tilt, heading, tilt * 0.5f);

  GameObject& opponent = scene.CreateObject("Opponent", &level);
  opponent.SetTag("AITruck");
  opponent.transform().localRotation = Quaternion::AngleAxis(heading, Vector3::Up());
  opponent.transform().localPosition =
      start.transform().localPosition + opponent.transform().localRotation * Vector3{5, 0, 0};
  auto& driver = opponent.AddComponent<VehicleController>();
  driver.driver = VehicleController::Driver::Opponent;
  driver.maxSpeed = 24;

  race.levelsArr.push_back(&level);
  race.startPointArr.push_back(&start);
}

void AddResultsTexts(Scene& scene, GameObject& panel,
                     std::initializer_list<std::pair<const char*, Ref<Text>*>> lines) {
  float y = 140;
  for (auto& [name, field] : lines) {
    *field = &ui::Label(scene, panel, name, "0", {0, y, 600, 44}, 32);
    y -= 56;
  }
}

}  // namespace

int LevelCount(int theme) {
  return theme == 2 || theme == 3 ? 5 : 10;
}

void BuildRaceScene(Scene& scene, int theme) {
  AddSoundService(scene);
  GameObject& managerObject = scene.CreateObject("GameManager");
  auto& race = managerObject.AddComponent<GameManager>();

  GameObject& cameras = scene.CreateObject("Cameras");
  race.mainCamera = &AddCamera(scene, cameras, "MainCamera", {0, 4, -8}, true);
  race.startPointCamera = &AddCamera(scene, cameras, "StartPointCamera", {8, 6, 12}, false);
  race.completeCamera = &AddCamera(scene, cameras, "CompleteCamera", {0, 10, 20}, false);

  GameObject& levels = scene.CreateObject("Levels");
  const int count = theme < 0 ? 10 : LevelCount(theme);
  for (int i = 0; i < count; ++i) AddLevel(scene, levels, i, race);

  GameObject& canvas = ui::Canvas(scene, "Canvas");

  GameObject& countdown = ui::Panel(scene, canvas, "StartPointAnimPanel", Color::Clear(), false);
  countdown.AddComponent<Animator>().defaultState = "StartCountdown";
  ui::Label(scene, countdown, "ReadyText", "GET READY", {0, 120, 700, 120}, 84);
  race.startPointAnimPanel = &countdown;

  GameObject& gameplay = ui::Panel(scene, canvas, "GamePlayPanel", Color::Clear(), false);
  race.timerText = &ui::Label(scene, gameplay, "TimerText", theme < 0 ? "01:30" : "00:00",
                              {0, -40, 220, 50, 0.5f, 1}, 36);
  race.coinsText = &ui::Label(scene, gameplay, "CoinsText", "0", {-120, -40, 160, 50, 1, 1}, 32);
  race.nosButton =
      &ui::Picture(scene, gameplay, "NosButton", {-110, 110, 140, 140, 1, 0}, {0.2f, 0.7f, 1, 1});
  race.nosButton->fillMethod = Image::FillMethod::Radial;
  race.gamePlayPanel = &gameplay;

  race.pausePanel = &ui::Panel(scene, canvas, "PausePanel", kPanelShade, false);
  ui::Label(scene, *race.pausePanel, "PauseTitle", "PAUSED", {0, 160, 600, 90}, 64);

  race.victoryPanel = &ui::Panel(scene, canvas, "VictoryPanel", Color::Clear(), false);
  ui::Label(scene, *race.victoryPanel, "VictoryTitle", "YOU WIN!", {0, 0, 800, 140}, 96);
  race.defeatPanel = &ui::Panel(scene, canvas, "DefeatPanel", Color::Clear(), false);
  ui::Label(scene, *race.defeatPanel, "DefeatTitle", "YOU LOSE", {0, 0, 800, 140}, 96);

  GameObject& complete = ui::Panel(scene, canvas, "CompletePanel", kPanelShade, false);
  AddResultsTexts(scene, complete,
                  {{"RaceTimeWinText", &race.RaceTimeWinText},
                   {"ColCoinWinText", &race.ColCoinWinText},
                   {"RaceBonusWinText", &race.RaceBonusWinText},
                   {"SubTotalWinText", &race.SubTotalWinText},
                   {"TotalWinText", &race.TotalWinText}});
  race.doubleRewardBtn =
      &ui::Picture(scene, complete, "DoubleRewardBtn", {0, -200, 300, 80}, {0.3f, 0.8f, 0.3f, 1});
  race.completePanel = &complete;

  GameObject& fail = ui::Panel(scene, canvas, "FailPanel", kPanelShade, false);
  AddResultsTexts(scene, fail,
                  {{"RaceTimeLoseText", &race.RaceTimeLoseText},
                   {"ColCoinLoseText", &race.ColCoinLoseText},
                   {"SubTotalLoseText", &race.SubTotalLoseText},
                   {"TotalLoseText", &race.TotalLoseText}});
  race.failPanel = &fail;

  race.StuntTimeOutPanel = &ui::Panel(scene, canvas, "StuntTimeOutPanel", kPanelShade, false);
  ui::Label(scene, *race.StuntTimeOutPanel, "TimeOutTitle", "TIME UP", {0, 160, 600, 90}, 64);

  GameObject& loading = ui::Panel(scene, canvas, "LoadingPanel", {0.08f, 0.09f, 0.12f, 1}, false);
  race.loaderImage =
      &ui::Bar(scene, loading, "LoadingBar", {0, -180, 800, 28}, {0.98f, 0.7f, 0.12f, 1});
  race.loaderText = &ui::Label(scene, loading, "LoadingText", "0 %", {0, -240, 300, 40}, 30);
  race.LoadingPanel = &loading;

  AddHouseAdSlots(scene);
}

}  // namespace rr
