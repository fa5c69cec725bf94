// The truck controller's control flag.
#include "platform/vehicle/vehicle_controller.h"

#include <gtest/gtest.h>

#include "platform/input.h"
#include "support/harness.h"

namespace rr {
namespace {

// Clears canControl on a player-driven and then an opponent-driven truck and checks that two
// seconds of held keys leave its position and speed exactly unchanged, then sets the flag and
// checks that it drives off.
TEST(VehicleControl, AFrozenTruckStaysPutUntilItsControlIsReleased) {
  for (auto driver : {VehicleController::Driver::Player, VehicleController::Driver::Opponent}) {
    SCOPED_TRACE(driver == VehicleController::Driver::Player ? "player" : "opponent");
    test::Harness h;
    GameObject& truck = h.scene().CreateObject("Truck");
    truck.transform().localPosition = {3, 0, 7};
    auto& control = truck.AddComponent<VehicleController>();
    control.driver = driver;
    control.canControl = false;
    Input::SetKey(Key::Accelerate, true);
    Input::SetKey(Key::SteerLeft, true);
    h.Advance(2);
    EXPECT_EQ(truck.transform().position(), (Vector3{3, 0, 7}));
    EXPECT_EQ(control.speed(), 0);

    // Accelerate is still held, so no new key press is needed; steering is released to send the
    // truck along +z.
    control.canControl = true;
    Input::SetKey(Key::SteerLeft, false);
    h.Advance(1);
    EXPECT_GT(control.speed(), 0);
    EXPECT_GT(truck.transform().position().z, 7 + 1) << "drives forward once released";
  }
}

}  // namespace
}  // namespace rr
