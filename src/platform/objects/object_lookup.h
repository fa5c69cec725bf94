#pragma once
// Finding, creating and removing objects in the running scene (and among the objects that
// outlive scene loads); the running engine does the work.
#include <string>
#include <vector>

#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/objects/scenes.h"
#include "platform/services/math.h"

namespace rr {

// Finding, creating and removing objects in the running scene.
template <class T>
T* FindFirst() {
  for (Scene* scene : Scenes::Searched())
    for (SceneObject* o : scene->Objects())
      if (o->IsActive())
        if (T* c = o->Get<T>()) return c;
  return nullptr;
}
template <class T>
std::vector<T*> FindAll() {
  std::vector<T*> out;
  for (Scene* scene : Scenes::Searched())
    for (SceneObject* o : scene->Objects())
      if (o->IsActive())
        for (auto& c : o->components())
          if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}
SceneObject* FindTagged(const std::string& tag);
// The active object at a path of the running scene ("Canvas/Panel").
SceneObject* FindObject(const std::string& path);
SceneObject* Spawn(const std::string& templatePath, const Vector3& position,
                   const Quaternion& rotation);
void Remove(SceneObject& object, float delay = 0);
void KeepAcrossScenes(SceneObject& object);

}  // namespace rr
