#include "scenes/ui_builder.h"

namespace rr::ui {

GameObject& Canvas(Scene& scene, const std::string& name, int sortingOrder) {
  GameObject& root = scene.CreateObject(name);
  auto& rect = root.AddComponent<RectTransform>();
  rect.anchorMin = {0, 0, 0};
  rect.anchorMax = {1, 1, 0};
  rect.sizeDelta = {0, 0, 0};
  root.AddComponent<rr::Canvas>().sortingOrder = sortingOrder;
  return root;
}

GameObject& Panel(Scene& scene, GameObject& parent, const std::string& name, Color background,
                  bool active) {
  GameObject& panel = scene.CreateObject(name, &parent);
  auto& rect = panel.AddComponent<RectTransform>();
  rect.anchorMin = {0, 0, 0};
  rect.anchorMax = {1, 1, 0};
  rect.sizeDelta = {0, 0, 0};
  if (background.a > 0) {
    auto& image = panel.AddComponent<Image>();
    image.color = background;
  }
  panel.SetActive(active);
  return panel;
}

GameObject& Rect(Scene& scene, GameObject& parent, const std::string& name, Box box) {
  GameObject& object = scene.CreateObject(name, &parent);
  auto& rect = object.AddComponent<RectTransform>();
  rect.anchorMin = rect.anchorMax = {box.anchorX, box.anchorY, 0};
  rect.anchoredPosition = {box.x, box.y, 0};
  rect.sizeDelta = {box.width, box.height, 0};
  return object;
}

Text& Label(Scene& scene, GameObject& parent, const std::string& name, const std::string& text,
            Box box, float fontSize) {
  auto& label = Rect(scene, parent, name, box).AddComponent<Text>();
  label.SetText(text);
  label.fontSize = fontSize;
  return label;
}

Image& Picture(Scene& scene, GameObject& parent, const std::string& name, Box box, Color color) {
  auto& image = Rect(scene, parent, name, box).AddComponent<Image>();
  image.color = color;
  return image;
}

Image& Bar(Scene& scene, GameObject& parent, const std::string& name, Box box, Color color) {
  Image& bar = Picture(scene, parent, name, box, color);
  bar.fillMethod = Image::FillMethod::Horizontal;
  bar.SetFillAmount(0);
  bar.raycastTarget = false;
  return bar;
}

Button& PushButton(Scene& scene, GameObject& parent, const std::string& name,
                   const std::string& label, Box box) {
  GameObject& object = Rect(scene, parent, name, box);
  object.AddComponent<Image>().color = {0.95f, 0.62f, 0.1f, 1};
  auto& button = object.AddComponent<Button>();
  Label(scene, object, "Label", label, {0, 0, box.width, box.height}, 26).color = Color::Black();
  return button;
}

}  // namespace rr::ui
