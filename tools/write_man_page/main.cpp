// Writes the manual page rigrally(6) from the game's flag table: write_man_page FILE.
#include <cstdio>
#include <fstream>

#include "app/command_line.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_man_page FILE\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << rr::ManPageText();
  out.close();
  if (!out) {
    std::fprintf(stderr, "write_man_page: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
