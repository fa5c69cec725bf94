#include "core/sound_manager.h"
#include "platform/render/camera.h"
#include "platform/ui/builtin_sprites.h"
#include "platform/ui/key_shortcut.h"
#include "race/game_manager.h"
#include "scenes/house_ad_slots.h"
#include "scenes/scene_builders.h"
#include "scenes/track_builder.h"
#include "scenes/ui_builder.h"

namespace rr {
namespace {

constexpr Color kPanelShade{0, 0, 0, 0.55f};

SceneObject& AddCamera(Scene& scene, SceneObject& parent, const std::string& name, Vector3 at,
                       bool active) {
  SceneObject& object = scene.CreateObject(name, &parent);
  object.Add<Camera>();
  object.transform().localPosition = at;
  object.SetActive(active);
  return object;
}

// A button on a panel that calls one of the race controller's handlers.
Button& RaceButton(Scene& scene, SceneObject& panel, const std::string& name,
                   const std::string& label, ui::Box box, GameManager& race,
                   void (GameManager::*handler)()) {
  Button& button = ui::PushButton(scene, panel, name, label, box);
  button.OnClick([target = Ref<GameManager>(&race), handler] {
    if (GameManager* r = target.get()) (r->*handler)();
  });
  return button;
}

void AddResultsTexts(Scene& scene, SceneObject& panel,
                     std::initializer_list<std::pair<const char*, Ref<Text>*>> lines) {
  float y = 150;
  for (auto& [name, field] : lines) {
    *field = &ui::Label(scene, panel, name, "0", {120, y, 300, 44}, 32);
    y -= 56;
  }
}

void AddResultsCaptions(Scene& scene, SceneObject& panel,
                        std::initializer_list<const char*> names) {
  float y = 150;
  for (const char* caption : names) {
    ui::Label(scene, panel, std::string(caption) + "Caption", caption, {-160, y, 320, 44}, 30)
        .alignment = Text::Align::Right;
    y -= 56;
  }
}

void AddGamePlayPanel(Scene& scene, SceneObject& canvas, GameManager& race, bool stunt) {
  SceneObject& gameplay = ui::Panel(scene, canvas, "GamePlayPanel", Color::Clear(), false);
  // Dark pills under the clock and the coin count keep them readable over a bright sky; the
  // clock sits below the ad banner's strip at the top.
  constexpr Color kHudPill{0.04f, 0.05f, 0.08f, 0.45f};
  ui::Picture(scene, gameplay, "TimerBack", {0, -92, 240, 60, 0.5f, 1}, kHudPill).acceptsTouches =
      false;
  ui::Picture(scene, gameplay, "CoinsBack", {-92, -40, 164, 60, 1, 1}, kHudPill).acceptsTouches =
      false;
  Image& coin = ui::Picture(scene, gameplay, "CoinIcon", {-150, -40, 36, 36, 1, 1}, Color::White());
  coin.sprite = CoinSprite();
  coin.acceptsTouches = false;
  race.timerText = &ui::Label(scene, gameplay, "TimerText", stunt ? "90" : "00 :0",
                              {0, -92, 220, 50, 0.5f, 1}, 36);
  race.coinsText = &ui::Label(scene, gameplay, "CoinsText", "0", {-71, -40, 114, 50, 1, 1}, 32);
  race.nosButton =
      &ui::Picture(scene, gameplay, "NosButton", {-110, 110, 140, 140, 1, 0}, {0.2f, 0.7f, 1, 1});
  race.nosButton->fillMethod = Image::FillMethod::Radial;
  ui::Label(scene, race.nosButton->sceneObject(), "NosLabel", "NITRO", {0, 0, 130, 40}, 26);
  RaceButton(scene, gameplay, "PauseButton", "II", {60, -50, 80, 80, 0, 1}, race,
             &GameManager::PauseGame);
  RaceButton(scene, gameplay, "CameraButton", "VIEW", {-240, -50, 120, 70, 1, 1}, race,
             &GameManager::ChangeCameraViewCall);
  RaceButton(scene, gameplay, "ResetButton", "RESET", {-370, -50, 120, 70, 1, 1}, race,
             &GameManager::ResetTheTruck);
  race.gamePlayPanel = &gameplay;
  AddDrivingControls(scene, gameplay, race);
}

void AddPausePanel(Scene& scene, SceneObject& canvas, GameManager& race) {
  SceneObject& pause = ui::Panel(scene, canvas, "PausePanel", kPanelShade, false);
  ui::Label(scene, pause, "PauseTitle", "PAUSED", {0, 160, 600, 90}, 64);
  RaceButton(scene, pause, "ResumeButton", "RESUME", {0, 30, 320, 90}, race,
             &GameManager::ResumeGame);
  RaceButton(scene, pause, "RestartButton", "RESTART", {0, -80, 320, 90}, race,
             &GameManager::RestartRace);
  RaceButton(scene, pause, "HomeButton", "HOME", {0, -190, 320, 90}, race,
             &GameManager::GetBackToHome);
  race.pausePanel = &pause;
}

void AddResultsPanels(Scene& scene, SceneObject& canvas, GameManager& race) {
  race.victoryPanel = &ui::Panel(scene, canvas, "VictoryPanel", Color::Clear(), false);
  ui::Label(scene, *race.victoryPanel, "VictoryTitle", "YOU WIN!", {0, 0, 800, 140}, 96);
  race.defeatPanel = &ui::Panel(scene, canvas, "DefeatPanel", Color::Clear(), false);
  ui::Label(scene, *race.defeatPanel, "DefeatTitle", "YOU LOSE", {0, 0, 800, 140}, 96);

  SceneObject& complete = ui::Panel(scene, canvas, "CompletePanel", kPanelShade, false);
  ui::Label(scene, complete, "CompleteTitle", "RACE WON", {0, 260, 700, 80}, 56);
  AddResultsCaptions(scene, complete, {"Race time", "Coins", "Race bonus", "Subtotal", "Total"});
  AddResultsTexts(scene, complete,
                  {{"RaceTimeWinText", &race.RaceTimeWinText},
                   {"ColCoinWinText", &race.ColCoinWinText},
                   {"RaceBonusWinText", &race.RaceBonusWinText},
                   {"SubTotalWinText", &race.SubTotalWinText},
                   {"TotalWinText", &race.TotalWinText}});
  Button& doubleReward = RaceButton(scene, complete, "DoubleRewardBtn", "x2 +250",
                                    {-435, -240, 260, 80}, race, &GameManager::DoubleRewardCall);
  race.doubleRewardBtn = doubleReward.sceneObject().Get<Image>();
  RaceButton(scene, complete, "HomeButton", "HOME", {-145, -240, 260, 80}, race,
             &GameManager::GetBackToHome);
  RaceButton(scene, complete, "RestartButton", "RESTART", {145, -240, 260, 80}, race,
             &GameManager::RestartRace);
  RaceButton(scene, complete, "NextLevelButton", "NEXT", {435, -240, 260, 80}, race,
             &GameManager::startNextLevel);
  race.completePanel = &complete;

  SceneObject& fail = ui::Panel(scene, canvas, "FailPanel", kPanelShade, false);
  ui::Label(scene, fail, "FailTitle", "RACE LOST", {0, 260, 700, 80}, 56);
  AddResultsCaptions(scene, fail, {"Race time", "Coins", "Subtotal", "Total"});
  AddResultsTexts(scene, fail,
                  {{"RaceTimeLoseText", &race.RaceTimeLoseText},
                   {"ColCoinLoseText", &race.ColCoinLoseText},
                   {"SubTotalLoseText", &race.SubTotalLoseText},
                   {"TotalLoseText", &race.TotalLoseText}});
  RaceButton(scene, fail, "HomeButton", "HOME", {-330, -240, 280, 80}, race,
             &GameManager::GetBackToHome);
  RaceButton(scene, fail, "RestartButton", "RESTART", {0, -240, 280, 80}, race,
             &GameManager::RestartRace);
  RaceButton(scene, fail, "NextLevelButton", "NEXT", {330, -240, 280, 80}, race,
             &GameManager::startNextLevel);
  race.failPanel = &fail;
}

void AddStuntTimeOutPanel(Scene& scene, SceneObject& canvas, GameManager& race) {
  SceneObject& timeOut = ui::Panel(scene, canvas, "StuntTimeOutPanel", kPanelShade, false);
  ui::Label(scene, timeOut, "TimeOutTitle", "TIME UP", {0, 160, 600, 90}, 64);
  RaceButton(scene, timeOut, "WatchAdButton", "+90 s (AD)", {0, 30, 360, 90}, race,
             &GameManager::watchAdToGetTime);
  RaceButton(scene, timeOut, "RestartButton", "RESTART", {0, -80, 320, 90}, race,
             &GameManager::RestartRace);
  RaceButton(scene, timeOut, "HomeButton", "HOME", {0, -190, 320, 90}, race,
             &GameManager::GetBackToHome);
  race.StuntTimeOutPanel = &timeOut;
}

}  // namespace

int LevelCount(int theme) {
  return theme == 2 || theme == 3 ? 5 : 10;
}

void BuildRaceScene(Scene& scene, int theme) {
  AddSoundService(scene);
  SceneObject& managerObject = scene.CreateObject("GameManager");
  auto& race = managerObject.Add<GameManager>();

  SceneObject& cameras = scene.CreateObject("Cameras");
  race.mainCamera = &AddCamera(scene, cameras, "MainCamera", {0, 4, -8}, true);
  race.startPointCamera = &AddCamera(scene, cameras, "StartPointCamera", {8, 6, 12}, false);
  race.completeCamera = &AddCamera(scene, cameras, "CompleteCamera", {0, 10, 20}, false);

  SceneObject& levels = scene.CreateObject("Levels");
  AddLevels(scene, levels, theme, race);

  SceneObject& canvas = ui::Canvas(scene, "Canvas");

  SceneObject& countdown = ui::Panel(scene, canvas, "StartPointAnimPanel", Color::Clear(), false);
  countdown.Add<Animator>().defaultState = "StartCountdown";
  ui::Label(scene, countdown, "ReadyText", "GET READY", {0, 120, 700, 120}, 84);
  race.startPointAnimPanel = &countdown;

  AddGamePlayPanel(scene, canvas, race, theme < 0);
  AddPausePanel(scene, canvas, race);
  AddResultsPanels(scene, canvas, race);
  AddStuntTimeOutPanel(scene, canvas, race);
  // Escape or P pauses the race and resumes it again, through the same buttons a tap uses.
  auto& pauseKey = canvas.Add<KeyShortcut>();
  for (const char* path : {"PausePanel/ResumeButton", "GamePlayPanel/PauseButton"})
    if (SceneObject* button = canvas.Find(path)) pauseKey.buttons.push_back(button->Get<Button>());

  SceneObject& loading = ui::Panel(scene, canvas, "LoadingPanel", {0.08f, 0.09f, 0.12f, 1}, false);
  auto& display = loading.Add<LoadingDisplay>();
  display.loaderImage =
      &ui::Bar(scene, loading, "LoadingBar", {0, -180, 800, 28}, {0.98f, 0.7f, 0.12f, 1});
  display.loaderText = &ui::Label(scene, loading, "LoadingText", "0 %", {0, -240, 300, 40}, 30);
  display.panel = &loading;
  race.loadingDisplay = &display;
  race.LoadingPanel = &loading;

  AddHouseAdSlots(scene);
}

}  // namespace rr
