/*
 * Turns resource paths into parsed JSON read from disk below one assets root. A template passes a
 * path check, a cache lookup, a file read and a parse, and only a document whose root is an object
 * enters the cache. Data documents take the same check and read, but are parsed anew on each call
 * and returned by value. The cache holds shared pointers, so a Prefab keeps its document alive
 * after the cache lets go of it.
 */
#include "engine/Resources.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/Log.h"

namespace engine {

namespace {
std::string& Root() {
#ifdef GAME_ASSETS_DIR
  static std::string root = GAME_ASSETS_DIR;
#else
  static std::string root = "assets";
#endif
  return root;
}
// The transparent std::less<> lets find take a string_view without building a std::string first.
std::map<std::string, std::shared_ptr<TemplateDoc>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<TemplateDoc>, std::less<>> cache;
  return cache;
}
}  // namespace

// Returns a reference, so the empty case needs a static string that outlives the call.
const std::string& Prefab::path() const {
  static const std::string empty;
  return doc_ ? doc_->path : empty;
}

bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  size_t start = 0;
  // "a/b" is checked as "a" from 0, then "b" from 2, where no slash is left; "a//b" fails on its
  // empty middle part.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  for (char c : path) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.' || c == '/' || c == ' ';
    if (!ok) return false;
  }
  return true;
}

// The path is not checked here: Load and LoadData run IsSafePath first. out stays untouched when
// the file can't be opened.
bool Resources::ReadAssetFile(std::string_view relative, std::string& out) {
  std::ifstream in(Root() + "/" + std::string(relative), std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

Prefab Resources::Load(std::string_view path) {
  if (!IsSafePath(path)) {
    Log::Error("Refused resource path '" + std::string(path) + "'");
    return {};
  }
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) return Prefab(it->second);
  std::string text;
  if (!ReadAssetFile("resources/" + std::string(path) + ".json", text)) {
    Log::Error("No object template at resource path '" + std::string(path) + "'");
    return {};
  }
  auto doc = std::make_shared<TemplateDoc>();
  doc->path = std::string(path);
  try {
    doc->root = Json::parse(text);
  } catch (const std::exception& e) {
    Log::Error("Object template '" + std::string(path) + "' is not valid JSON: " + e.what());
    return {};
  }
  if (!doc->root.is_object()) {
    Log::Error("Object template '" + std::string(path) + "' is not an object");
    return {};
  }
  // Failed loads have returned before this, so a later Load tries the file again.
  cache.emplace(std::string(path), doc);
  return Prefab(doc);
}

Json Resources::LoadData(std::string_view path) {
  if (!IsSafePath(path)) {
    Log::Error("Refused resource path '" + std::string(path) + "'");
    return nullptr;
  }
  std::string text;
  if (!ReadAssetFile("resources/" + std::string(path) + ".json", text)) {
    Log::Error("No data document at resource path '" + std::string(path) + "'");
    return nullptr;
  }
  try {
    return Json::parse(text);
  } catch (const std::exception& e) {
    Log::Error("Data document '" + std::string(path) + "' is not valid JSON: " + e.what());
    return nullptr;
  }
}

void Resources::UnloadUnusedAssets() {
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end();) {
    // A count of 1 means that the cache is the only holder.
    if (it->second.use_count() == 1) {
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
}

size_t Resources::CachedCount() { return Cache().size(); }

const std::string& Resources::AssetsRoot() { return Root(); }

void Resources::SetAssetsRoot(std::string root) {
  Root() = std::move(root);
  // Templates are keyed by path alone, so those read under the old root must go.
  Cache().clear();
}

}  // namespace engine
