#include "platform/web/web_window.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <emscripten.h>

#include "platform/desktop/desktop_input.h"
#include "platform/render/renderer.h"
#include "platform/services/platform.h"
#include "platform/services/time.h"
#include "platform/ui/on_screen_keyboard.h"
#include "platform/ui/widget_input.h"

namespace {

EM_JS(int, rr_touch_only, (), { return Module.rrTouchOnly() ? 1 : 0; });
EM_JS(int, rr_page_full_screen, (), { return Module.rrScreen.full() ? 1 : 0; });
EM_JS(void, rr_ask_full_screen, (int on), { Module.rrScreen.ask(!!on); });
EM_JS(int, rr_full_screen_refused, (), {
  const refused = Module.rrScreen.refused;
  Module.rrScreen.refused = false;
  return refused ? 1 : 0;
});

}  // namespace

namespace rr {

struct WebWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<Renderer> renderer;
  DesktopInput input;      // SDL's events are the same on the page as on the desktop
  bool pageFull = false;   // the page as last seen: full screen or not
  bool askedFull = false;  // the setting as last asked of the page
  bool touchOnly = false;  // the page is on a touch screen with no keyboard of its own

  ~Impl() {
    renderer.reset();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
  }
};

WebWindow::WebWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WebWindow::~WebWindow() = default;

std::unique_ptr<WebWindow> WebWindow::Open(std::string& error) {
  // Touches arrive once, as fingers; the page's own keys (reload, developer tools) stay the
  // browser's.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no canvas: ") + SDL_GetError();
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // Resizable: SDL sizes the canvas to its size on the page (in device pixels) as the page
  // changes.
  impl->window =
      SDL_CreateWindow("Rig Rally", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!impl->window) {
    error = std::string("no canvas: ") + SDL_GetError();
    return nullptr;
  }
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    error = std::string("no WebGL 2: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(impl->window, impl->context);
  impl->renderer = Renderer::Create(error);
  if (!impl->renderer) return nullptr;
  SDL_StartTextInput();
  return std::unique_ptr<WebWindow>(new WebWindow(std::move(impl)));
}

void WebWindow::PumpEvents() {
  SDL_Event e;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(impl_->window, &ww, &wh);
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT) SDL_GetWindowSize(impl_->window, &ww, &wh);
    impl_->input.Handle(e, ww, wh, drawableWidth(), drawableHeight());
  }
  FollowFullScreen();
  if (const bool touchOnly = rr_touch_only() != 0; touchOnly != impl_->touchOnly) {
    impl_->touchOnly = touchOnly;
    OnScreenKeyboard::RaiseOnTap(touchOnly);
  }
}

void WebWindow::FollowFullScreen() {
  Impl& i = *impl_;
  const bool page = rr_page_full_screen() != 0;
  if (page != i.pageFull) {  // the player's first tap, the browser's Escape, or what was asked
    i.pageFull = i.askedFull = page;
    Platform::SetFullscreen(page);
  } else if (rr_full_screen_refused()) {
    i.askedFull = false;
    Platform::SetFullscreen(i.pageFull);
  } else if (Platform::Fullscreen() != i.askedFull) {  // the settings panel
    i.askedFull = Platform::Fullscreen();
    rr_ask_full_screen(i.askedFull ? 1 : 0);
  }
}

int WebWindow::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}
int WebWindow::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}
Renderer& WebWindow::renderer() {
  return *impl_->renderer;
}

void WebWindow::Render() {
  impl_->renderer->Update(Time::FrameSeconds());
  impl_->renderer->Draw(drawableWidth(), drawableHeight());
}

void WebWindow::WaitForDrawing() {
  unsigned char pixel[4];
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

}  // namespace rr
