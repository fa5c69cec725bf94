/*
 * Stands in for the store's review service. RequestReview issues a numbered token and ShowReview
 * accepts it once; both return an operation whose outcome is already fixed but which counts as
 * done only a frame later. ReviewState carries what the calls share: which tokens are open, which
 * errors are forced and how many launches went through. After a launch that succeeds, a note is
 * built in the running scene and hides itself when its time is up, unless it is closed earlier.
 */
#include "platform/review/store_review.h"

#include <set>
#include <string>

#include "platform/internal/facility_state.h"
#include "platform/objects/scene.h"
#include "platform/objects/scenes.h"
#include "platform/services/log.h"
#include "platform/services/time.h"
#include "platform/ui/back_popups.h"
#include "platform/ui/builtin_sprites.h"
#include "platform/ui/widgets.h"

namespace rr {
namespace {

// The review service's forced errors, launches and tokens.
struct ReviewState {
  // ReviewErrorCode values kept as ints; 0 is NoError, so both steps succeed unless a test says
  // otherwise.
  int requestError = 0, launchError = 0;
  // Numbering starts at 1, so the first token is "review-1".
  int launches = 0, nextToken = 1;
  std::set<std::string> tokens;
};

ReviewState& S() {
  return internal::StateOf<ReviewState>();
}

// How long the desktop note stays up unless the player closes it, seconds of real time.
constexpr double kNoteSeconds = 5;

class RateUsNote : public Component {
 public:
  double shownAt = 0;
  // Registers the note as an open popup: the first callback reports whether it still shows, the
  // second closes it. They keep a Ref instead of a plain pointer and check it, since BackPopups
  // may hold them longer than the object lives.
  void OnActivate() override {
    Ref<SceneObject> note = &sceneObject();
    BackPopups::Opened(
        *this, [note] { return note && note->IsActive(); },
        [note] {
          if (note) note->SetActive(false);
        });
  }
  void OnFrame() override {
    // Measured on the clock since launch, the same one that set shownAt; the two must stay on one
    // clock for the difference to mean anything.
    if (Time::SecondsSinceLaunch() - shownAt >= kNoteSeconds) sceneObject().SetActive(false);
  }
};

void ShowDesktopNote() {
  // No scene can take the note, so only the visible part is skipped; ShowReview has already
  // counted the launch.
  if (!Scenes::Available()) return;
  Scene& scene = Scenes::Running();
  SceneObject& root = scene.CreateObject("RateUsNote");
  // Switched off while it is put together and on again at the end, so that OnActivate and OnFrame
  // do not meet a half-built note or a shownAt of 0, which would look long expired.
  root.SetActive(false);
  auto& rootRect = root.Add<UiBox>();
  rootRect.attachFrom = {0, 0, 0};
  rootRect.attachTo = {1, 1, 0};
  rootRect.size = {0, 0, 0};
  // A high draw order puts the note over canvases with a lower one.
  root.Add<Canvas>().drawOrder = 1000;
  root.Add<RateUsNote>().shownAt = Time::SecondsSinceLaunch();

  SceneObject& card = scene.CreateObject("RateUsCard", &root);
  auto& cardRect = card.Add<UiBox>();
  cardRect.attachFrom = cardRect.attachTo = {0.5f, 0, 0};
  cardRect.offset = {0, 90, 0};
  cardRect.size = {640, 96, 0};
  card.Add<Image>().color = {0.1f, 0.12f, 0.16f, 0.92f};

  SceneObject& label = scene.CreateObject("RateUsText", &card);
  auto& labelRect = label.Add<UiBox>();
  labelRect.offset = {-40, 0, 0};
  labelRect.size = {520, 80, 0};
  label.Add<Text>().SetText(StoreReview::noteText);

  SceneObject& close = scene.CreateObject("RateUsClose", &card);
  auto& closeRect = close.Add<UiBox>();
  closeRect.attachFrom = closeRect.attachTo = {1, 0.5f, 0};
  closeRect.offset = {-44, 0, 0};
  closeRect.size = {64, 64, 0};
  auto& cross = close.Add<Image>();
  cross.sprite = CloseSprite();  // the button shows what it does: a cross
  cross.color = Color::White();
  // The click handler is stored in the button, so it holds a Ref and not the local reference,
  // which ends with this function.
  Ref<SceneObject> note = &root;
  close.Add<Button>().OnClick([note] {
    if (note) note->SetActive(false);
  });
  root.SetActive(true);
}

}  // namespace

const char* ReviewErrorName(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::NoError:
      return "NoError";
    case ReviewErrorCode::ServiceUnavailable:
      return "ServiceUnavailable";
    case ReviewErrorCode::NetworkError:
      return "NetworkError";
    case ReviewErrorCode::InvalidRequest:
      return "InvalidRequest";
  }
  return "Unknown";
}

bool ReviewOperation::done() const {
  // The comparison is >= and not ==, so an operation stays done however late it is polled. Until
  // then Error() answers NoError, which is no sign of success yet.
  return Time::FrameNumber() >= doneFrame_;
}

ReviewOperationRef StoreReview::RequestReview() {
  auto op = std::make_shared<ReviewOperation>();
  op->doneFrame_ = Time::FrameNumber() + 1;
  op->error_ = static_cast<ReviewErrorCode>(S().requestError);
  if (op->error_ == ReviewErrorCode::NoError) {
    // The token has to be in the set as well as in the result: ShowReview accepts only what it
    // finds there.
    op->info_.token = "review-" + std::to_string(S().nextToken++);
    S().tokens.insert(op->info_.token);
  }
  Log(std::string("Review flow requested: ") + ReviewErrorName(op->error_));
  return op;
}

ReviewOperationRef StoreReview::ShowReview(const ReviewTicket& info) {
  auto op = std::make_shared<ReviewOperation>();
  op->doneFrame_ = Time::FrameNumber() + 1;
  // erase returns how many tokens it removed, so an unknown, empty or already used token gives 0
  // and ends as InvalidRequest. With a forced error the erase is never reached and the token stays
  // open.
  op->error_ = static_cast<ReviewErrorCode>(S().launchError);
  // A token is good for one launch.
  if (op->error_ == ReviewErrorCode::NoError && S().tokens.erase(info.token) == 0)
    op->error_ = ReviewErrorCode::InvalidRequest;
  Log(std::string("Review flow launched: ") + ReviewErrorName(op->error_));
  if (op->error_ == ReviewErrorCode::NoError) {
    // Only launches without an error count, so a refused token changes neither the counter nor the
    // screen.
    ++S().launches;
    ShowDesktopNote();
  }
  return op;
}

void StoreReview::ForceRequestError(ReviewErrorCode code) {
  S().requestError = static_cast<int>(code);
}
void StoreReview::ForceLaunchError(ReviewErrorCode code) {
  // Does not touch operations already returned; they keep the error they were made with.
  S().launchError = static_cast<int>(code);
}
int StoreReview::launchCount() {
  return S().launches;
}

}  // namespace rr
