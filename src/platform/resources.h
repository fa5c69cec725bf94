#pragma once
// Templates by path ("PlayerTrucks/Player0"): a template is a builder that fills a fresh root
// object with its children and components.
#include <functional>
#include <string>

#include "platform/math.h"

namespace rr {

class GameObject;

using ObjectTemplate = std::function<void(GameObject& root)>;

class Resources {
 public:
  static void Register(const std::string& path, ObjectTemplate build);
  // The template at path, or nullptr.
  static const ObjectTemplate* Load(const std::string& path);
};

}  // namespace rr
