#pragma once
// The engine's small value types (vectors, rotations, colours) are the services' maths; scene
// objects and everything above them use them through here too.
#include "platform/services/math.h"
