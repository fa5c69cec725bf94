/*
 * Keeps the open popups as a stack and lets the back key close the newest. Closing is not reported
 * here, so stale entries are dropped before each push, count and key press. One press closes at
 * most one popup.
 */
#include "platform/ui/back_popups.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/internal/engine_only.h"
#include "platform/internal/facility_state.h"
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/services/input.h"

namespace rr {
namespace {

struct BackPopup {
  Ref<Component> owner;
  std::function<bool()> isOpen;
  std::function<void()> close;
};

struct PopupState {
  std::vector<BackPopup> open;  // open popups of platform components, oldest first
};

std::vector<BackPopup>& Popups() {
  return internal::StateOf<PopupState>().open;
}

void DropClosed() {
  // The owner is tested first, so isOpen is not called once its component is gone.
  std::erase_if(Popups(), [](const BackPopup& p) { return !p.owner || !p.isOpen || !p.isOpen(); });
}

}  // namespace

void BackPopups::Opened(Component& owner, std::function<bool()> isOpen,
                        std::function<void()> close) {
  DropClosed();
  Popups().push_back({Ref<Component>(&owner), std::move(isOpen), std::move(close)});
}

int BackPopups::OpenCount() {
  DropClosed();
  return static_cast<int>(Popups().size());
}

void internal::GiveBackKeyToPopups() {
  if (!Input::Pressed(Key::Back)) return;
  DropClosed();
  if (Popups().empty()) return;
  const BackPopup top = Popups().back();  // copied: closing may open or close others
  // Removed before close runs, because a popup opened by close would otherwise be the one popped.
  Popups().pop_back();
  SwallowKey(Key::Back);
  if (top.owner && top.close) top.close();
}

}  // namespace rr
