/*
 * Keeps a scene's objects in one flat list in creation order, while the tree lives in the objects'
 * own parent and child links. Destruction takes two steps: DestroyTree runs the hooks, cuts the
 * links and marks a whole subtree while its pointers are still valid, then Sweep frees what is
 * marked. Adopt moves a subtree from one scene's list to another's.
 */
#include "platform/scene.h"

#include <algorithm>
#include <set>

namespace rr {

Scene::Scene(int buildIndex, std::string name) : buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() {
  for (GameObject* root : Roots()) DestroyTree(*root);
  Sweep();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& object = *objects_.back();
  if (parent) object.SetParent(parent);
  return object;
}

void Scene::Activate() {
  if (running_) return;
  // Set before the loop, whose running() test would otherwise skip this scene's own objects.
  running_ = true;
  // Object by object in creation order, not tree by tree: builders create what others look up
  // in Awake first. An object its builder (or a hook) moved elsewhere is woken where it is.
  for (GameObject* o : Objects())
    if (!o->destroyed_ && o->activeInHierarchy() && o->scene().running()) o->WakeComponents();
}

std::vector<GameObject*> Scene::Objects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_)
    if (!o->destroyed_) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> Scene::Roots() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->destroyed_ && !o->parent_) out.push_back(o.get());
  return out;
}

// "Canvas/LoadingText" splits into the root name "Canvas" and the rest "LoadingText". Roots may
// share a name: when the rest is not found under one, the next is tried.
GameObject* Scene::Find(const std::string& path) const {
  std::string head = path, rest;
  if (auto slash = path.find('/'); slash != std::string::npos) {
    head = path.substr(0, slash);
    rest = path.substr(slash + 1);
  }
  for (GameObject* root : Roots()) {
    if (root->name() != head) continue;
    if (rest.empty()) return root;
    if (GameObject* found = root->Find(rest)) return found;
  }
  return nullptr;
}

void Scene::DestroyNow(GameObject& object) {
  if (object.destroyed_ || object.scene_ != this) return;
  DestroyTree(object);
  Sweep();
}

void Scene::DestroyTree(GameObject& object) {
  if (object.destroyed_) return;
  // Comes before the marking and unlinking, so the deactivation still meets an intact tree.
  if (object.activeInHierarchy() && running_) object.PropagateActivation(false);
  // A copy, because each child erases itself from children_ as it is destroyed.
  std::vector<GameObject*> kids = object.children_;
  for (GameObject* child : kids) DestroyTree(*child);
  for (auto& c : object.components_) {
    c->StopAllCoroutines();
    c->CancelInvoke();
    // A component that never woke gets no OnDestroy.
    if (c->awoken_) c->OnDestroy();
    c->ExpireReferences();
  }
  object.destroyed_ = true;
  object.ExpireReferences();
  if (object.parent_ && !object.parent_->destroyed_) std::erase(object.parent_->children_, &object);
  object.parent_ = nullptr;
}

void Scene::Sweep() {
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

void Scene::Adopt(GameObject& object) {
  if (object.scene_ == this) return;
  Scene& from = *object.scene_;
  // The object leaves its parent behind and arrives as a root.
  if (object.parent_) object.SetParent(nullptr);
  // Move the object and its children, keeping their creation order.
  std::set<GameObject*> tree;
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    tree.insert(o);
    for (GameObject* c : o->children_) stack.push_back(c);
  }
  std::vector<GameObject*> moved;
  for (auto& p : from.objects_) {
    if (!tree.count(p.get())) continue;
    p->scene_ = this;
    moved.push_back(p.get());
    objects_.push_back(std::move(p));
  }
  // The moved entries are now null; they are dropped only here, as erasing inside the loop would
  // upset its iteration.
  std::erase_if(from.objects_, [](const std::unique_ptr<GameObject>& p) { return !p; });
  // Taken from a scene that is still being built: its Activate will not see them any more.
  if (running_ && !from.running_)
    for (GameObject* o : moved)
      if (o->activeInHierarchy()) o->WakeComponents();
}

}  // namespace rr
