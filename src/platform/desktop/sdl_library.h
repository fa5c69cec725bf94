#pragma once
// The SDL calls of the desktop layer, as one table: every one goes through Sdl(), with SDL's own
// names. SDL is linked as any library is (so a package's dependencies name it); SDL itself opens
// X11, Wayland and the sound servers only when a window or a device asks for them.
#include <SDL2/SDL.h>

#include <string>

namespace rr {

// clang-format off
#define RR_SDL_CALLS(X)                                                                       \
  X(SDL_AudioStreamAvailable) X(SDL_AudioStreamGet) X(SDL_AudioStreamPut)                     \
  X(SDL_CloseAudioDevice) X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_CreateWindow)           \
  X(SDL_DestroyWindow) X(SDL_FreeAudioStream) X(SDL_FreeSurface) X(SDL_GL_CreateContext)      \
  X(SDL_GL_DeleteContext) X(SDL_GL_GetDrawableSize) X(SDL_GL_LoadLibrary)                     \
  X(SDL_GL_MakeCurrent) X(SDL_GL_SetAttribute) X(SDL_GL_SetSwapInterval) X(SDL_GL_SwapWindow) \
  X(SDL_GameControllerClose) X(SDL_GameControllerGetJoystick) X(SDL_GameControllerOpen)       \
  X(SDL_GetAudioDriver) X(SDL_GetCurrentDisplayMode) X(SDL_GetCurrentVideoDriver)             \
  X(SDL_GetError) X(SDL_GetNumAudioDrivers) X(SDL_GetWindowDisplayIndex)                      \
  X(SDL_GetWindowFlags) X(SDL_GetWindowSize) X(SDL_InitSubSystem) X(SDL_IsGameController)     \
  X(SDL_JoystickAttachVirtual) X(SDL_JoystickClose) X(SDL_JoystickDetachVirtual)              \
  X(SDL_JoystickInstanceID) X(SDL_JoystickOpen) X(SDL_JoystickSetVirtualAxis)                 \
  X(SDL_JoystickSetVirtualButton) X(SDL_NewAudioStream) X(SDL_OpenAudioDevice)                \
  X(SDL_PauseAudioDevice) X(SDL_PollEvent) X(SDL_QuitSubSystem) X(SDL_SetHint)                \
  X(SDL_SetWindowFullscreen) X(SDL_SetWindowIcon) X(SDL_SetWindowMinimumSize)                 \
  X(SDL_ShowCursor) X(SDL_StartTextInput)
// clang-format on

struct SdlLibrary {
#define RR_SDL_SLOT(name) decltype(&::name) name = nullptr;
  RR_SDL_CALLS(RR_SDL_SLOT)
#undef RR_SDL_SLOT

  // The table (never null: SDL is linked). `error` is left as it is.
  static const SdlLibrary* Open(std::string* error = nullptr);
};

inline const SdlLibrary& Sdl() {
  return *SdlLibrary::Open();
}

}  // namespace rr
