/*
 * Answers for the app mostly by reading and writing fields of the current World, so the data path,
 * frame-rate cap and quit request belong to that world. With no world, those getters fall back to
 * a default and those setters do nothing, while the scene calls use the world unchecked and need
 * one. The link handler, the recorded links and the job queue's address sit in function-local
 * statics, which outlast any one world.
 */
#include "engine/Application.h"

#include <mutex>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"

namespace engine {

namespace {
Application::UrlHandler& InstalledUrlHandler() {
  static Application::UrlHandler handler;
  return handler;
}
std::vector<std::string>& Opened() {
  static std::vector<std::string> urls;
  return urls;
}
std::mutex& PostMutex() {
  static std::mutex m;
  return m;
}
// Weak, so a queue whose owner has let it go is not kept alive from here.
std::weak_ptr<JobQueue>& PostTarget() {
  static std::weak_ptr<JobQueue> q;
  return q;
}
}  // namespace

std::string Application::persistentDataPath() {
  return World::Current() ? World::Current()->persistentDataPath : std::string(".");
}
void Application::SetPersistentDataPath(std::string path) {
  if (auto* w = World::Current()) w->persistentDataPath = std::move(path);
}
std::string Application::streamingAssetsPath() { return Resources::AssetsRoot(); }
int Application::targetFrameRate() { return World::Current() ? World::Current()->targetFrameRate : -1; }
void Application::SetTargetFrameRate(int fps) {
  if (auto* w = World::Current()) w->targetFrameRate = fps;
}
void Application::Quit() {
  if (auto* w = World::Current()) w->quitRequested = true;
}
bool Application::quitRequested() { return World::Current() && World::Current()->quitRequested; }

bool Application::OpenURL(const std::string& url) {
  Log::Info("Open URL: " + url);
  const UrlHandler& handler = InstalledUrlHandler();
  if (!handler) {
    Log::Error("The link cannot open: nothing opens links in this run (" + url + ")");
    return false;
  }
  if (!handler(url)) {
    Log::Error("The link did not open: " + url);
    return false;
  }
  return true;
}
void Application::SetUrlHandler(UrlHandler handler) { InstalledUrlHandler() = std::move(handler); }
Application::UrlHandler Application::RecordingUrlHandler() {
  return [](const std::string& url) {
    Opened().push_back(url);
    return true;
  };
}
const std::vector<std::string>& Application::OpenedUrls() { return Opened(); }
void Application::ClearOpenedUrls() { Opened().clear(); }

std::string Application::UrlScheme(const std::string& url) {
  // The cast matters where char is signed: bytes of UTF-8 text above 0x7F would be negative there
  // and be refused as control characters.
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return {};
  }
  size_t colon = url.find(':');
  if (colon == 0 || colon == std::string::npos || colon + 1 >= url.size()) return {};
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    char c = url[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool later = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    // Digits and signs count only after the first letter: "h2:x" gives "h2", while "2h:x" gives an
    // empty text.
    if (!letter && !(i > 0 && later)) return {};
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return scheme;
}

bool Application::IsWebLink(const std::string& url) {
  std::string scheme = UrlScheme(url);
  if (scheme != "http" && scheme != "https") return false;
  return url.compare(scheme.size(), 3, "://") == 0 && url.size() > scheme.size() + 3;
}

// The lock covers only the copy of the pointer; Add runs outside it, and the shared pointer keeps
// the queue alive until Add returns. With no queue attached the job is dropped without a log line.
void MainThread::Post(std::function<void()> job) {
  std::shared_ptr<JobQueue> queue;
  {
    std::lock_guard lock(PostMutex());
    queue = PostTarget().lock();
  }
  if (queue) queue->Add(std::move(job));
}

void MainThread::Attach(const std::shared_ptr<JobQueue>& queue) {
  std::lock_guard lock(PostMutex());
  PostTarget() = queue;
}

void SceneManager::LoadScene(const std::string& name) { World::Current()->LoadSceneAsync(name); }
void SceneManager::LoadScene(int buildIndex) { World::Current()->LoadSceneAsync(buildIndex); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  return World::Current()->LoadSceneAsync(name);
}
std::string SceneManager::GetActiveSceneName() { return World::Current()->activeScene().name; }
int SceneManager::GetActiveSceneBuildIndex() { return World::Current()->activeScene().buildIndex; }

}  // namespace engine
