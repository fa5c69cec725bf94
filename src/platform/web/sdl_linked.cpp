// SDL in the browser build: linked into the page (built for the web from source), so every
// call of the SDL table is SDL's own function.
#include "platform/desktop/sdl_library.h"

namespace rr {

const SdlLibrary* SdlLibrary::Open(std::string*) {
  static const SdlLibrary calls = [] {
    SdlLibrary c;
#define RR_SDL_LINK(name) c.name = &::name;
    RR_SDL_CALLS(RR_SDL_LINK)
#undef RR_SDL_LINK
    return c;
  }();
  return &calls;
}

}  // namespace rr
