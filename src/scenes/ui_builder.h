#pragma once
// Helpers for scene builders: UI objects on the 1280x720 reference canvas.
#include <string>

#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/ui/widgets.h"

namespace rr::ui {

struct Box {
  float x = 0, y = 0;  // offset of the origin from the attachment, reference pixels
  float width = 100, height = 40;
  float anchorX = 0.5f, anchorY = 0.5f;
};

SceneObject& Canvas(Scene& scene, const std::string& name, int drawOrder = 0);
// A rectangle that fills its parent, optionally with a background colour.
SceneObject& Panel(Scene& scene, SceneObject& parent, const std::string& name, Color background,
                   bool active = true);
SceneObject& Rect(Scene& scene, SceneObject& parent, const std::string& name, Box box);
Text& Label(Scene& scene, SceneObject& parent, const std::string& name, const std::string& text,
            Box box, float fontSize = 28);
Image& Picture(Scene& scene, SceneObject& parent, const std::string& name, Box box, Color color);
Image& Bar(Scene& scene, SceneObject& parent, const std::string& name, Box box, Color color);
Button& PushButton(Scene& scene, SceneObject& parent, const std::string& name,
                   const std::string& label, Box box);

}  // namespace rr::ui
