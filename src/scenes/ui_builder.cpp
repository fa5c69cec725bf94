/*
 * Builds UI objects in layers: Rect places an object by its Box, Label and Picture put a widget on
 * such an object, and Bar and PushButton build on those. Canvas and Panel stretch over the whole
 * parent instead of taking a Box. Each returns a reference to what it made, so the caller can go
 * on adjusting it.
 */
#include "scenes/ui_builder.h"

namespace rr::ui {

SceneObject& Canvas(Scene& scene, const std::string& name, int drawOrder) {
  SceneObject& root = scene.CreateObject(name);
  auto& rect = root.Add<UiBox>();
  rect.attachFrom = {0, 0, 0};
  rect.attachTo = {1, 1, 0};
  rect.size = {0, 0, 0};
  // Inside rr::ui the plain name Canvas means this function, so the component type needs its
  // namespace.
  root.Add<rr::Canvas>().drawOrder = drawOrder;
  return root;
}

SceneObject& Panel(Scene& scene, SceneObject& parent, const std::string& name, Color background,
                   bool active) {
  SceneObject& panel = scene.CreateObject(name, &parent);
  auto& rect = panel.Add<UiBox>();
  rect.attachFrom = {0, 0, 0};
  rect.attachTo = {1, 1, 0};
  rect.size = {0, 0, 0};
  // With alpha 0 the panel gets no Image at all and is a bare container.
  if (background.a > 0) {
    auto& image = panel.Add<Image>();
    image.color = background;
  }
  panel.SetActive(active);
  return panel;
}

SceneObject& Rect(Scene& scene, SceneObject& parent, const std::string& name, Box box) {
  SceneObject& object = scene.CreateObject(name, &parent);
  auto& rect = object.Add<UiBox>();
  // Both attachments are the same point, so size is the full width and height here; in Panel they
  // span the parent and size stays 0.
  rect.attachFrom = rect.attachTo = {box.anchorX, box.anchorY, 0};
  rect.offset = {box.x, box.y, 0};
  rect.size = {box.width, box.height, 0};
  return object;
}

Text& Label(Scene& scene, SceneObject& parent, const std::string& name, const std::string& text,
            Box box, float fontSize) {
  auto& label = Rect(scene, parent, name, box).Add<Text>();
  label.SetText(text);
  label.fontSize = fontSize;
  return label;
}

Image& Picture(Scene& scene, SceneObject& parent, const std::string& name, Box box, Color color) {
  auto& image = Rect(scene, parent, name, box).Add<Image>();
  image.color = color;
  return image;
}

Image& Bar(Scene& scene, SceneObject& parent, const std::string& name, Box box, Color color) {
  Image& bar = Picture(scene, parent, name, box, color);
  bar.fillShape = Image::FillShape::Horizontal;
  // A bar starts empty; its owner raises the fill amount.
  bar.SetFillAmount(0);
  bar.acceptsTouches = false;
  return bar;
}

Button& PushButton(Scene& scene, SceneObject& parent, const std::string& name,
                   const std::string& label, Box box) {
  SceneObject& object = Rect(scene, parent, name, box);
  object.Add<Image>().color = {0.95f, 0.62f, 0.1f, 1};
  auto& button = object.Add<Button>();
  Label(scene, object, "Label", label, {0, 0, box.width, box.height}, 26).color = Color::Black();
  return button;
}

}  // namespace rr::ui
