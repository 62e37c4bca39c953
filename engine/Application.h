#pragma once
// The app around the game: data folders, the frame-rate cap, pause notices,
// links, quitting, and posting work to the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Application {
 public:
  // The writable per-user folder (the save file lives here).
  static std::string persistentDataPath();
  static void SetPersistentDataPath(std::string path);
  // The read-only data folder (assets/).
  static std::string streamingAssetsPath();
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static void Quit();
  static bool quitRequested();
  // Opens a link with the desktop's handler when one is set; always logged.
  static void OpenURL(const std::string& url);
  static void SetUrlHandler(std::function<void(const std::string&)> handler);
  static const std::vector<std::string>& OpenedUrls();
  static void ClearOpenedUrls();
};

// Queues an action for the main thread; safe from any thread.
class MainThread {
 public:
  static void Post(std::function<void()> job);
  // The world attaches its queue when it starts (and null when it ends).
  static void Attach(const std::shared_ptr<class JobQueue>& queue);
};

class SceneManager {
 public:
  // Replaces the active scene at the end of the current frame.
  static void LoadScene(const std::string& name);
  static void LoadScene(int buildIndex);
  static std::shared_ptr<struct AsyncOperation> LoadSceneAsync(const std::string& name);
  static std::string GetActiveSceneName();
  static int GetActiveSceneBuildIndex();
};

}  // namespace engine
