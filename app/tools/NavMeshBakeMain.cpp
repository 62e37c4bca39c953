// navmesh-bake: writes the baked navigation mesh of every scene of the build
// list whose NavMeshSurface names one (bakedMesh), next to the scene under
// assets/. Run it after changing a level's geometry.
//   navmesh-bake [ASSETS_DIR]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/nav/NavMeshSurface.h"

int main(int argc, char** argv) {
  engine::Log::ClearSinks();
  if (argc > 1) engine::Resources::SetAssetsRoot(argv[1]);
  std::string text;
  if (!engine::Resources::ReadAssetFile("scenes/build.json", text)) {
    std::fprintf(stderr, "navmesh-bake: no scenes/build.json under %s\n", engine::Resources::AssetsRoot().c_str());
    return 1;
  }
  auto scenes = engine::Json::parse(text).at("scenes").get<std::vector<std::string>>();
  auto data = std::filesystem::temp_directory_path() / "navmesh-bake";
  std::filesystem::create_directories(data);
  int failed = 0, written = 0;
  for (const std::string& scene : scenes) {
    engine::World world;
    world.persistentDataPath = data.string();
    world.SetBuildScenes(scenes);
    if (!world.LoadSceneImmediate(scene)) {
      std::fprintf(stderr, "navmesh-bake: %s did not load\n", scene.c_str());
      ++failed;
      continue;
    }
    // The surfaces gather the level as its objects stand after they woke,
    // as they do when the level starts.
    for (engine::NavMeshSurface* surface : world.FindObjectsOfType<engine::NavMeshSurface>()) {
      if (surface->bakedMesh.empty() || !engine::Resources::IsSafePath(surface->bakedMesh)) continue;
      std::string bytes = surface->Bake();
      std::filesystem::path out = std::filesystem::path(engine::Resources::AssetsRoot()) / surface->bakedMesh;
      std::ofstream file(out, std::ios::binary | std::ios::trunc);
      if (bytes.empty() || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "navmesh-bake: %s: no mesh written to %s\n", scene.c_str(), out.c_str());
        ++failed;
        continue;
      }
      std::printf("%s: %zu bytes to %s\n", scene.c_str(), bytes.size(), surface->bakedMesh.c_str());
      ++written;
    }
  }
  std::filesystem::remove_all(data);
  std::printf("%d meshes written, %d failed\n", written, failed);
  return failed == 0 ? 0 : 1;
}
