#pragma once
// Object templates and data documents under assets/resources/, loaded by a
// resource path such as "Agents/Scout" (assets/resources/Agents/Scout.json).

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::json;

struct SpawnPlans;  // what spawning worked out about a document's nodes (the World's)

struct TemplateDoc {
  std::string path;
  Json root;  // the root object node; not changed once the document has been spawned
  // Filled by the first spawn of the document and kept with it, so later
  // spawns of the same template do not read its nodes by name again (it
  // points into root).
  mutable std::shared_ptr<SpawnPlans> spawnPlans;
};

// The node a live object was made from, kept for copies of that object.
struct ObjectSource {
  std::shared_ptr<const TemplateDoc> doc;
  const Json* node = nullptr;  // points into doc->root
};

class Prefab {
 public:
  Prefab() = default;
  explicit Prefab(std::shared_ptr<const TemplateDoc> doc) : doc_(std::move(doc)) {}
  bool valid() const { return static_cast<bool>(doc_); }
  explicit operator bool() const { return valid(); }
  const std::string& path() const;
  const std::shared_ptr<const TemplateDoc>& doc() const { return doc_; }

 private:
  std::shared_ptr<const TemplateDoc> doc_;
};

class Resources {
 public:
  // A template by resource path; logs an error and gives an empty Prefab when
  // the path is unsafe or names no template.
  static Prefab Load(std::string_view path);
  // A data document (catalogue, tuning) by resource path, or null.
  static Json LoadData(std::string_view path);
  // Relative, no "..", no empty parts, letters, digits and " _-./" only.
  static bool IsSafePath(std::string_view path);
  // Drops cached documents that nothing holds any more.
  static void UnloadUnusedAssets();
  static size_t CachedCount();

  static const std::string& AssetsRoot();
  static void SetAssetsRoot(std::string root);
  // Reads a file under the assets root; false when missing.
  static bool ReadAssetFile(std::string_view relative, std::string& out);
};

}  // namespace engine

#include "engine/Reflection.h"

namespace engine {
template <>
struct FieldIO<Prefab> {
  static void Read(const Json& j, Prefab& p, LoadContext&) {
    p = j.is_string() ? Resources::Load(j.get<std::string>()) : Prefab();
  }
};
}  // namespace engine
