#pragma once
// Templates by path ("PlayerTrucks/Player0"): a template is a builder that fills a fresh root
// object with its children and components.
#include <functional>
#include <string>

#include "platform/objects/math.h"

namespace rr {

class SceneObject;

using ObjectTemplate = std::function<void(SceneObject& root)>;

class Templates {
 public:
  static void Register(const std::string& path, ObjectTemplate build);
  // The template at path, or nullptr.
  static const ObjectTemplate* Find(const std::string& path);
};

}  // namespace rr
