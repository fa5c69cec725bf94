/*
 * Fills one shared table with the addresses of the linked SDL functions.
 */
#include "platform/desktop/sdl_library.h"

namespace rr {

const SdlLibrary* SdlLibrary::Open(std::string*) {
  // Built on the first call, once even if threads race.
  static const SdlLibrary calls = [] {
    SdlLibrary linked;
#define RR_SDL_LINK(name) linked.name = &::name;
    RR_SDL_CALLS(RR_SDL_LINK)
#undef RR_SDL_LINK
    return linked;
  }();
  return &calls;
}

}  // namespace rr
