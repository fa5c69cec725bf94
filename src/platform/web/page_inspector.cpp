// What the page's own scripts (the browser tests, a developer's console) may ask the running
// game: the scene as the inspector line describes it, and where a shown UI object is on the
// page, so a test can touch it as a finger would.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <string>

#include "platform/engine.h"
#include "platform/render/letterbox.h"
#include "platform/scene_readout.h"
#include "platform/ui/widgets.h"

namespace {

std::string& Answer() {
  static std::string answer;
  return answer;
}

// clang-format off
EM_JS(double, rr_canvas_scale, (), {
  const canvas = Module.canvas;
  const css = canvas.getBoundingClientRect();
  return css.width > 0 ? canvas.width / css.width : 1;
});
// clang-format on

}  // namespace

extern "C" {

// The running scene as one JSON line (the same as --inspect-at prints).
EMSCRIPTEN_KEEPALIVE const char* rr_inspect() {
  Answer() = rr::Engine::Exists() ? rr::ReadOutRunningScene() : "{}";
  return Answer().c_str();
}

// "x y width height" of the first shown object called `name` with a UI box, in CSS pixels of
// the page from the canvas's top left; "" when none is shown.
EMSCRIPTEN_KEEPALIVE const char* rr_where(const char* name) {
  Answer().clear();
  if (!rr::Engine::Exists()) return "";
  int width = 0, height = 0;
  emscripten_get_canvas_element_size("#canvas", &width, &height);
  const double scale = rr_canvas_scale();
  const rr::Viewport v = rr::LetterboxViewport(width, height);
  for (rr::Scene* scene : rr::Engine::Current().scenes())
    for (rr::SceneObject* o : scene->Objects()) {
      if (!o->IsActive() || o->name() != name) continue;
      const auto* box = o->Get<rr::UiBox>();
      if (!box) continue;
      const rr::UiBox::Rect r = box->CanvasRect();
      // Canvas pixels (1280 x 720, y up) into the letterboxed viewport, then into CSS pixels.
      const double sx = v.width / 1280.0, sy = v.height / 720.0;
      const double left = v.x + r.x * sx;
      const double top = height - (v.y + (r.y + r.height) * sy);
      char line[96];
      std::snprintf(line, sizeof line, "%.1f %.1f %.1f %.1f", left / scale, top / scale,
                    r.width * sx / scale, r.height * sy / scale);
      Answer() = line;
      return Answer().c_str();
    }
  return "";
}
}
