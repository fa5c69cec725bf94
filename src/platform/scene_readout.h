#pragma once
// One JSON line that describes the running scene, for tools and tests that look into a
// headless run: time, build index, time scale, master volume and every object with its path,
// active state, tag and what its components show.
#include <string>

namespace rr {

std::string ReadOutRunningScene();

}  // namespace rr
