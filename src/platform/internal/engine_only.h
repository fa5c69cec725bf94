#pragma once
// Engine-only calls: frame stepping, immediate removal and input dispatch. The engine and the
// program layer (src/platform, src/app) and tests may call them; game code never does (a layer
// test enforces it).
namespace rr {

class SceneObject;
enum class Key;

namespace internal {

// Starts a frame of the clocks: the given real duration, scaled by the time scale. With the
// game time held (the game suspended) the frame time is 0 and the game time stays exactly where
// it was; real time and the frame count advance as usual.
void BeginTimeFrame(double unscaledDelta, bool gameTimeHeld = false);
// Turns the raw input state into this frame's edges.
void BeginInputFrame();
// Takes a key off the input from this frame until it is let go: it reads as up meanwhile.
void SwallowKey(Key key);
// A back key press goes to the popup of a platform component opened last, if one is open, and
// is swallowed (see BackPopups).
void GiveBackKeyToPopups();
// Pointer and touch: a button is pressed when the pointer goes down and up again over it while
// it is the topmost touch target there.
void DispatchPointer();
// The navigation keys on the UI's key focus: moving it, pressing what it is on (KeyFocus).
void DispatchKeyFocus();
// Destroys an object and its children now, hooks included. Game code calls Remove, which
// waits for the end of the frame.
void RemoveNow(SceneObject& object);

}  // namespace internal
}  // namespace rr
