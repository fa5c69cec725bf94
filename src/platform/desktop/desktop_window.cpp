#include "platform/desktop/desktop_window.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/desktop/app_icon.h"
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/sdl_library.h"
#include "platform/render/renderer.h"
#include "platform/services/platform.h"
#include "platform/services/time.h"
#include "platform/ui/key_focus.h"
#include "platform/ui/widget_input.h"

namespace rr {

struct DesktopWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<Renderer> renderer;
  DesktopInput input;
  bool hidden = false;
  bool cursorHidden = false;

  ~Impl() {
    renderer.reset();  // its GL objects go while the context is still current
    if (context) Sdl().SDL_GL_DeleteContext(context);
    if (window) Sdl().SDL_DestroyWindow(window);
    // The video subsystem stays up for the rest of the process, with the GL library (see
    // KeepGlLoaded).
    if (!hidden) Sdl().SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
};

namespace {

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// The GL library stays loaded once a window had it: unloading it unloads the GL driver, whose
// own never-freed allocations then show up as leaks under LeakSanitizer, and the next window
// (tests open several) would load the driver all over again.
void KeepGlLoaded() {
  static bool kept = false;
  if (!kept && Sdl().SDL_GL_LoadLibrary(nullptr) == 0) kept = true;
}

bool InitVideo(bool hidden, std::string& error) {
  if (!SdlLibrary::Open(&error)) return false;
  // A window someone can see needs a display (or a video driver chosen on purpose, such as a
  // console's); SDL would otherwise fall back to drivers that show nothing.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (!hidden && !HasDisplay() && !(chosen && *chosen)) {
    error = "no display";
    return false;
  }
  // Without a display a hidden window still gets a GL context from the off-screen driver.
  if (hidden && !HasDisplay()) Sdl().SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    const std::string driver =
        Sdl().SDL_GetCurrentVideoDriver() ? Sdl().SDL_GetCurrentVideoDriver() : "";
    if (!hidden && (driver == "offscreen" || driver == "dummy")) {
      Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
      error = "no display";
      return false;
    }
    KeepGlLoaded();
    return true;
  }
  error = Sdl().SDL_GetError();
  if (!hidden) return false;
  Sdl().SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    KeepGlLoaded();
    return true;
  }
  error = Sdl().SDL_GetError();
  return false;
}

// The game's icon for the window's title bar and the task switcher.
void SetIcon(SDL_Window* window) {
  constexpr int kSize = 64;
  std::vector<std::uint8_t> rgba = DrawAppIcon(kSize);
  if (SDL_Surface* icon = Sdl().SDL_CreateRGBSurfaceWithFormatFrom(
          rgba.data(), kSize, kSize, 32, kSize * 4, SDL_PIXELFORMAT_RGBA32)) {
    Sdl().SDL_SetWindowIcon(window, icon);
    Sdl().SDL_FreeSurface(icon);
  }
}

}  // namespace

DesktopWindow::DesktopWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DesktopWindow::~DesktopWindow() = default;

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowOptions& o, std::string& error) {
  std::string why;
  if (!InitVideo(o.hidden, why)) {
    error = "no window: " + why;
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->hidden = o.hidden;
  if (!o.hidden) {
    Sdl().SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);     // optional: no controllers without it
    Sdl().SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as fingers
  }
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
  if (o.fullscreen && !o.hidden) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl->window = Sdl().SDL_CreateWindow("Rig Rally", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        o.width, o.height, flags);
  if (!impl->window) {
    error = std::string("no window: ") + Sdl().SDL_GetError();
    return nullptr;
  }
  Sdl().SDL_SetWindowMinimumSize(impl->window, 320, 180);
  if (!o.hidden) SetIcon(impl->window);
  impl->context = Sdl().SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    error = std::string("no OpenGL 3.3 context: ") + Sdl().SDL_GetError();
    return nullptr;
  }
  Sdl().SDL_GL_MakeCurrent(impl->window, impl->context);
  impl->renderer = Renderer::Create(error);
  if (!impl->renderer) return nullptr;
  if (!o.hidden) Sdl().SDL_StartTextInput();
  auto window = std::unique_ptr<DesktopWindow>(new DesktopWindow(std::move(impl)));
  window->SetVsync(o.vsync && !o.hidden);
  return window;
}

bool DesktopWindow::PumpEvents() {
  bool open = true;
  SDL_Event e;
  while (Sdl().SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) open = false;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
      Platform::SetHasFocus(false);
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
      Platform::SetHasFocus(true);
    // F11 toggles full screen, except while a field has the keyboard.
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat &&
        !WidgetInput::focused()) {
      ToggleFullscreen();
      continue;
    }
    int ww = 0, wh = 0;
    Sdl().SDL_GetWindowSize(impl_->window, &ww, &wh);
    impl_->input.Handle(e, ww, wh, drawableWidth(), drawableHeight());
  }
  ShowCursorWhenUseful();
  return open;
}

void DesktopWindow::ShowCursorWhenUseful() {
  // Hidden while the keys or a controller drive and the screen has no control to work (a race,
  // its countdown, a loading bar); back with the first touch of the mouse.
  const bool hide = impl_->input.keysUsedLast() && !KeyFocus::Current() && !WidgetInput::focused();
  if (hide == impl_->cursorHidden || impl_->hidden) return;
  impl_->cursorHidden = hide;
  Sdl().SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
}

void DesktopWindow::ToggleFullscreen() {
  SetFullscreen(!IsFullscreen());
}

void DesktopWindow::SetFullscreen(bool on) {
  if (on != IsFullscreen() && !impl_->hidden)
    Sdl().SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool DesktopWindow::IsFullscreen() const {
  return (Sdl().SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
         SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool DesktopWindow::SetVsync(bool on) {
  return Sdl().SDL_GL_SetSwapInterval(on ? 1 : 0) == 0 && on;
}

int DesktopWindow::DisplayRate() const {
  SDL_DisplayMode mode{};
  const int display = Sdl().SDL_GetWindowDisplayIndex(impl_->window);
  if (display < 0 || Sdl().SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

int DesktopWindow::drawableWidth() const {
  int w = 0, h = 0;
  Sdl().SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}
int DesktopWindow::drawableHeight() const {
  int w = 0, h = 0;
  Sdl().SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}
Renderer& DesktopWindow::renderer() {
  return *impl_->renderer;
}

void DesktopWindow::Render() {
  impl_->renderer->Update(Time::FrameSeconds());
  if (!impl_->hidden) impl_->renderer->Draw(drawableWidth(), drawableHeight());
}

void DesktopWindow::Present() {
  if (!impl_->hidden) Sdl().SDL_GL_SwapWindow(impl_->window);
}

bool DesktopWindow::Capture(const std::string& path, std::string& error) {
  return impl_->renderer->Capture(drawableWidth(), drawableHeight(), path, error);
}

}  // namespace rr
