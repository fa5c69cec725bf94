/*
 * Loads SDL's shared library and fills the table of its calls, which is handed out only if every
 * listed name resolves.
 */
#include "platform/desktop/sdl_library.h"

#include <memory>

#include "platform/services/shared_library.h"

namespace rr {

namespace {

struct Opened {
  std::unique_ptr<SharedLibrary> library;
  SdlLibrary calls;
  bool ok = false;
};

Opened Load() {
  Opened o;
  o.library = std::make_unique<SharedLibrary>("libSDL2-2.0.so.0");
  if (!o.library->IsOpen()) return o;
  bool all = true;
// Resolve stands left of && so it still runs for each name after one has failed.
#define RR_SDL_RESOLVE(name) all = o.library->Resolve(o.calls.name, #name) && all;
  RR_SDL_CALLS(RR_SDL_RESOLVE)
#undef RR_SDL_RESOLVE
  o.ok = all;
  return o;
}

}  // namespace

const SdlLibrary* SdlLibrary::Open(std::string* error) {
  // Initialised once, even with several threads calling; a failure is kept too and not retried.
  static const Opened opened = Load();
  if (!opened.ok && error) *error = opened.library->error();
  return opened.ok ? &opened.calls : nullptr;
}

}  // namespace rr
