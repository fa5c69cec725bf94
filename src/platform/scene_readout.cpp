/*
 * Turns the state of the engine into one line of JSON. Each object's components write their fields
 * into a Readout, ToJson converts that tree, and the result is merged into the object's entry
 * before the global values are put around the list.
 */
#include "platform/scene_readout.h"

#include <nlohmann/json.hpp>

#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "platform/objects/readout.h"
#include "platform/services/time.h"

namespace rr {
namespace {

using json = nlohmann::ordered_json;

// Keeps six decimals: 0.12345678 becomes 0.123457.
double Rounded(double v) {
  return std::round(v * 1e6) / 1e6;
}

// Visits each field by its held type; a nested Readout recurses and becomes a nested object. The
// pointer is followed without a test, so a nested Readout must not be null.
json ToJson(const Readout& in) {
  json out = json::object();
  for (const auto& field : in.fields()) {
    const auto& key = field.first;
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, Vector3>) {
            out[key] = json::array({Rounded(v.x), Rounded(v.y), Rounded(v.z)});
          } else if constexpr (std::is_same_v<V, std::shared_ptr<Readout>>) {
            out[key] = ToJson(*v);
          } else if constexpr (std::is_same_v<V, double>) {
            out[key] = Rounded(v);
          } else {
            out[key] = v;
          }
        },
        field.second);
  }
  return out;
}

}  // namespace

std::string ReadOutRunningScene() {
  Engine& engine = Engine::Current();
  json objects = json::array();
  // Covers all the engine's scenes, while "scene" below names only the running one.
  for (Scene* scene : engine.scenes()) {
    for (SceneObject* o : scene->Objects()) {
      Readout fields;
      for (auto& c : o->components()) c->Inspect(fields);
      json entry = {{"path", o->Path()}, {"active", o->IsActive()}};
      if (!o->tag().empty()) entry["tag"] = o->tag();
      // update replaces equal keys, so a component field called "path", "active" or "tag" would
      // win over the value set above.
      entry.update(ToJson(fields));
      objects.push_back(std::move(entry));
    }
  }
  json line = {
      {"t", Rounded(Time::SecondsSinceLaunch())},
      {"scene", engine.runningScene().buildIndex()},
      {"timeScale", Rounded(Time::Scale())},
      {"gameTime", Rounded(Time::GameSeconds())},
      {"masterVolume", Rounded(MasterVolume::volume())},
      {"objects", std::move(objects)},
  };
  // Names and texts come from players too (a nickname is any bytes the store holds): bytes that
  // are not UTF-8 are written as U+FFFD instead of failing the whole line.
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace rr
