/*
 * Passes the command line to RunGame and returns its exit status.
 */
#include "app/game_app.h"

int main(int argc, char** argv) {
  return rr::RunGame(argc, argv);
}
