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
  // What hands a link on to something that opens it; true when it did.
  using UrlHandler = std::function<bool(const std::string&)>;
  // Opens a link with the installed handler (the app installs one: the
  // desktop's opener in the window, a recorder headless). Logged; false, with
  // an error line, when no handler is installed or it could not open the link.
  static bool OpenURL(const std::string& url);
  static void SetUrlHandler(UrlHandler handler);
  // The handler of headless runs and tests: it keeps every link it is given in
  // OpenedUrls() and reports it opened.
  static UrlHandler RecordingUrlHandler();
  static const std::vector<std::string>& OpenedUrls();
  static void ClearOpenedUrls();
  // The scheme of a link ("https", "mailto"), lower-cased; empty when the text
  // is no well-formed link: no scheme, nothing after it, or a blank or control
  // character anywhere.
  static std::string UrlScheme(const std::string& url);
  // A well-formed web address: "http://" or "https://" (any case) and more.
  static bool IsWebLink(const std::string& url);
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
