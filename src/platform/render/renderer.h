#pragma once
// Draws the running scene and its UI with the GL context that is current: the 3D scene in the
// letterboxed 16:9 viewport, the UI canvas over it, black bars beside. Needs a current OpenGL
// 3.3 core (or GLES 3.0) context for its whole life.
#include <memory>
#include <string>

namespace rr {

struct FrameStats {
  int meshes = 0, culled = 0, uploads = 0, shadows = 0, particles = 0, uiDrawCalls = 0;
  int merged = 0;  // static meshes drawn merged with others (StaticBatch)
  long triangles = 0;
  int warmedUp = 0;  // combinations drawn ahead for the next scene (warm_up.h)
  int sceneDrawCalls = 0;
  int gatheredDraws = 0;     // of those, draws of several pieces gathered into one (GatherRanges)
  bool uiLayered = false;    // the UI was shown through the UI layer
  long uiRedrawnPixels = 0;  // of the UI layer, drawn again this frame
};

class Renderer {
 public:
  // Null with the reason in error when the context cannot run the shaders.
  static std::unique_ptr<Renderer> Create(std::string& error);
  ~Renderer();

  // Advances what moves by itself between frames (particles), in game time.
  void Update(float gameDelta);
  // Draws the frame into the default framebuffer of a window of this size.
  void Draw(int width, int height);
  // Draws the frame into an off-screen framebuffer of this size and saves it as a PNG.
  bool Capture(int width, int height, const std::string& path, std::string& error);
  const FrameStats& stats() const { return stats_; }
  // Whether the several pieces of a mesh in view are drawn with one call from an index buffer
  // gathered for them (the default where GL has no multi-draw, as in the browser).
  void GatherRanges(bool on);

 private:
  Renderer();
  void DrawInto(unsigned framebuffer, int width, int height);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  FrameStats stats_;
};

}  // namespace rr
