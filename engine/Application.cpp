/*
 * Connects app-wide requests to the current world. Folder, frame-rate and quit calls read or write
 * the world's fields, and without a world they return a default or do nothing, while the
 * SceneManager calls need a world. The link handler, the list of opened links and the target for
 * posted jobs are kept outside the world, in function-local statics.
 */
#include "engine/Application.h"

#include <mutex>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"

namespace engine {

namespace {
// Like the helpers below, built on first use, so it is ready even for a call made during another
// file's static initialisation.
std::function<void(const std::string&)>& UrlHandler() {
  static std::function<void(const std::string&)> handler;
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
// Held weakly, so this slot does not keep a queue alive once its owners have let it go.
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

void Application::OpenURL(const std::string& url) {
  Log::Info("Open URL: " + url);
  // Recorded before the handler runs, so the link is listed even when no handler is set or the
  // handler throws.
  Opened().push_back(url);
  if (UrlHandler()) UrlHandler()(url);
}
void Application::SetUrlHandler(std::function<void(const std::string&)> handler) { UrlHandler() = std::move(handler); }
const std::vector<std::string>& Application::OpenedUrls() { return Opened(); }
void Application::ClearOpenedUrls() { Opened().clear(); }

// The lock covers only the fetching of the queue, and Add runs outside it. The shared pointer
// keeps the queue alive until Add returns, even if the world ends meanwhile. With no live queue
// the job is dropped without notice.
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
  // A null queue empties the slot, so later posts are dropped; a post that has already fetched the
  // old queue still adds to it.
  PostTarget() = queue;
}

// A current world must exist before this call. The returned operation is discarded, so a caller
// that needs to follow the load uses LoadSceneAsync.
void SceneManager::LoadScene(const std::string& name) { World::Current()->LoadSceneAsync(name); }
void SceneManager::LoadScene(int buildIndex) { World::Current()->LoadSceneAsync(buildIndex); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  return World::Current()->LoadSceneAsync(name);
}
std::string SceneManager::GetActiveSceneName() { return World::Current()->activeScene().name; }
int SceneManager::GetActiveSceneBuildIndex() { return World::Current()->activeScene().buildIndex; }

}  // namespace engine
