/*
 * Ties the engine to the browser page it runs in. RunFrames stores the game's frame function and
 * hands OneFrame to the browser's animation loop, which passes it the seconds since the last
 * frame. OnVisibility stops and restarts that loop together with the sound as the tab is hidden
 * and shown. Questions from the page's scripts come in through rr_page_ask and go to the function
 * last given to AnswerPageQuestions.
 */
#include "platform/web/web_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/render/letterbox.h"
#include "platform/services/log.h"
#include "platform/services/platform.h"

namespace rr {
namespace {

// clang-format off
// Opens an address in a new tab; false when the browser blocked it.
EM_JS(int, rr_open_address, (const char* url), {
  const opened = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
  return opened === null ? 0 : 1;
});
EM_JS(int, rr_online, (), { return navigator.onLine ? 1 : 0; });
// The saves' state, set by the page before the game started (shell.html): 1 on the browser's
// disk, 0 refused (with the browser's reason).
EM_JS(int, rr_saves_persistent, (), { return Module.rrSaves && Module.rrSaves.persistent ? 1 : 0; });
EM_JS(char*, rr_saves_refusal, (), {
  return stringToNewUTF8(Module.rrSaves && Module.rrSaves.refusal ? Module.rrSaves.refusal : "");
});
// Does nothing while SDL has no audio context on the page.
EM_JS(void, rr_sound_held, (int held), {
  const context = Module.SDL2 && Module.SDL2.audioContext;
  if (!context) return;
  if (held) context.suspend(); else context.resume();
});
// CSS pixels per canvas pixel of the page.
EM_JS(double, rr_canvas_css_scale, (), {
  const css = Module.canvas.getBoundingClientRect();
  return Module.canvas.width > 0 ? css.width / Module.canvas.width : 1;
});
// clang-format on

WebPage::PageAnswer& Answerer() {
  static WebPage::PageAnswer answer;
  return answer;
}

struct Frames {
  std::function<void(double)> frame;
  double last = 0;
  bool resumed = true;
};
Frames& Running() {
  static Frames frames;
  return frames;
}

void OneFrame() {
  Frames& f = Running();
  const double now = emscripten_get_now();
  // The first frame, and the first after the tab was hidden, counts as 1/60 s. Otherwise 30 s in
  // the background would reach the game as one step of 30 s.
  const double delta = f.resumed ? 1.0 / 60 : (now - f.last) / 1000.0;
  f.resumed = false;
  f.last = now;
  f.frame(delta);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (e->hidden) {
    emscripten_pause_main_loop();
    rr_sound_held(1);
  } else {
    Running().resumed = true;
    rr_sound_held(0);
    emscripten_resume_main_loop();
  }
  return EM_FALSE;
}

}  // namespace

void WebPage::ServeEngine() {
  Platform::SetAddressOpener([](const std::string& url) {
    if (rr_open_address(url.c_str())) return true;
    Log("Could not open address: the browser blocked the new tab");
    return false;
  });
  Platform::SetReachability(rr_online() ? Reachability::Reachable : Reachability::Unreachable);
}

void WebPage::RunFrames(std::function<void(double)> frame) {
  // Kept in a static because emscripten_set_main_loop, with 0 as its last argument, returns at
  // once: the frames run after the caller's locals are gone.
  Running().frame = std::move(frame);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, &OnVisibility);
  // 0: the browser's animation frames.
  emscripten_set_main_loop(&OneFrame, 0, 0);
}

std::string WebPage::SavesDir() {
  if (!rr_saves_persistent()) {
    char* why = rr_saves_refusal();
    Log(std::string("Saved progress: the browser refused its store (") + why +
        "); this visit's progress is kept in memory only");
    // stringToNewUTF8 allocated the text with malloc, so it is freed here, after the log line has
    // copied it.
    std::free(why);
  }
  return "/saves";
}

double WebPage::NowMs() {
  return emscripten_get_now();
}

void WebPage::AnswerPageQuestions(PageAnswer answer) {
  Answerer() = std::move(answer);
}

std::string WebPage::CanvasRectOnPage(float x, float y, float width, float height) {
  int w = 0, h = 0;
  emscripten_get_canvas_element_size("#canvas", &w, &h);
  const Viewport v = LetterboxViewport(w, h);
  const double css = rr_canvas_css_scale();
  const double left = v.x + x * v.scale;
  // Canvas y runs up and page y down, so the box's upper edge is measured from the canvas height:
  // with h 720, v.y 0, scale 1, y 100 and height 50, top is 570.
  const double top = h - (v.y + (y + height) * v.scale);
  char line[96];
  std::snprintf(line, sizeof line, "%.1f %.1f %.1f %.1f", left * css, top * css,
                width * v.scale * css, height * v.scale * css);
  return line;
}

}  // namespace rr

// Called from the page's scripts only.
extern "C" EMSCRIPTEN_KEEPALIVE const char* rr_page_ask(const char* question, const char* arg) {
  // Static so the returned pointer outlives the call; the next question overwrites it.
  static std::string reply;
  const auto& answer = rr::Answerer();
  reply = answer ? answer(question ? question : "", arg ? arg : "") : "";
  return reply.c_str();
}
