#pragma once
// The rules saved progress keeps between races: the theme played within the unlocked ones, each
// theme's furthest level within the theme, the selected truck one the player owns, a wallet
// that is not negative.
#include <string>
#include <vector>

namespace rr {

// One line for every rule the saved progress breaks now; empty when all hold. `truckCount`:
// the trucks of the garage.
std::vector<std::string> SavedProgressFaults(int truckCount);

}  // namespace rr
