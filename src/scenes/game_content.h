#pragma once
#include <string>
// The game's content: the build index table of scenes and the templates of the resource store.

#include "content/truck_model.h"
#include "core/build_indices.h"

namespace rr {

// Registers scenes 0..6 and the truck templates; safe to call more than once.
void RegisterGameContent();
// Creates the services that outlive scene loads, as the boot path does at launch.
void CreatePersistentServices();
// The house-ads catalogue server the services use (scheme, host and port); empty: the maker's.
void SetHouseAdsHost(std::string host);

}  // namespace rr
