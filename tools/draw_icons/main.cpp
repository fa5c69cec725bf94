// Draws the game's icon as the desktop's PNG files: draw_icons DIR SIZE... writes
// DIR/SIZExSIZE/apps/rigrally.png for each size (the hicolor theme's layout).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/desktop/app_icon.h"
#include "platform/render/png_file.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: draw_icons DIR SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "draw_icons: size %s is not from 16 to 1024\n", argv[i]);
      return 2;
    }
    const std::string side = std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / (side + "x" + side) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    if (!rr::WritePng((dir / "rigrally.png").string(), size, size, rr::DrawAppIcon(size), error)) {
      std::fprintf(stderr, "draw_icons: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
