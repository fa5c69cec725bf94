#pragma once
// Engine-only calls: frame stepping, immediate removal and input dispatch. The engine and the
// program layer (src/platform, src/app) and tests may call them; game code never does (a layer
// test enforces it).
namespace rr {

class SceneObject;

namespace internal {

// Starts a frame of the clocks: the given real duration, scaled by the time scale.
void BeginTimeFrame(double unscaledDelta);
// Turns the raw input state into this frame's edges.
void BeginInputFrame();
// Pointer and touch: a button is pressed when the pointer goes down and up again over it while
// it is the topmost touch target there.
void DispatchPointer();
// Destroys an object and its children now, hooks included. Game code calls Remove, which
// waits for the end of the frame.
void RemoveNow(SceneObject& object);

}  // namespace internal
}  // namespace rr
