#pragma once
// The game's icon, drawn by code at any size: a heavy truck on a sunset square. The window
// shows it, and the build draws the desktop's icon files from it.
#include <cstdint>
#include <vector>

namespace rr {

// RGBA rows, top row first, `size` × `size` pixels (16 and up), with straight alpha.
std::vector<std::uint8_t> DrawAppIcon(int size);

}  // namespace rr
