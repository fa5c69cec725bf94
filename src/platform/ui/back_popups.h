#pragma once
// The back key reaches the popups of the platform's own components (the daily-reward calendar,
// the rate-us note) before the game: on a frame it goes down, the popup opened last of those
// still open is closed, and the press is taken off the input until the key is let go, so no
// game handler sees it. The menus' own back handling only gets a press with no such popup up.
#include <functional>

#include "platform/objects/component.h"

namespace rr {

class BackPopups {
 public:
  // A popup of `owner` has opened: it counts as open while `isOpen` says so and `owner` lives;
  // the back key calls `close`.
  static void Opened(Component& owner, std::function<bool()> isOpen, std::function<void()> close);
  // How many are open now.
  static int OpenCount();
};

}  // namespace rr
