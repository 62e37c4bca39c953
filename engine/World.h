#pragma once
// The running engine: owns every scene object, steps frames, runs routines,
// loads scenes and keeps time. One World exists at a time (World::Current());
// tests make a fresh one per test and step frames with a fixed frame time.

#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/JobQueue.h"
#include "engine/Math.h"
#include "engine/Resources.h"
#include "engine/Routine.h"

namespace engine {

class Component;

// A platform layer hooked into the frame (physics, animation, tweens, audio...).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame() {}  // after main-thread jobs, before pending Starts (input, pointer events)
  virtual void FixedStep() {}   // after every component's FixedUpdate
  virtual void Update() {}      // after Update and routines
  virtual void LateUpdate() {}  // after LateUpdate
  virtual void EndFrame() {}    // before destroyed objects are removed
  virtual int Order() const { return 0; }
};

struct AsyncOperation {
  float progress = 0;
  bool isDone = false;
  bool failed = false;
};

struct SceneInfo {
  std::string name;
  int buildIndex = -1;
  int handle = 0;
};

class World {
 public:
  static constexpr int kDontDestroyScene = -1;

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World* Current();

  // --- frames ---
  // One frame of dt real seconds: fixed steps, Update, routines, LateUpdate, end of frame.
  void Step(float dt);
  void StepFrames(int count, float dt = 1.f / 60.f);
  // Steps frames until the condition holds or maxFrames have run; true when it held.
  bool StepUntil(const std::function<bool()>& condition, int maxFrames, float dt = 1.f / 60.f);
  void StepSeconds(float seconds, float dt = 1.f / 60.f);

  // --- objects ---
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);
  GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
  // A copy of a live object, made from the document node it came from.
  GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);
  // Spawns every object of a document node list into the active scene.
  std::vector<GameObject*> SpawnDocument(const Json& objects, const std::string& documentName,
                                         const std::shared_ptr<const TemplateDoc>& owner);
  void Destroy(Object* object, float delaySeconds = 0);
  void DontDestroyOnLoad(GameObject* object);
  // Finds an active object by a "Root/Child/Grandchild" path of names.
  GameObject* Find(std::string_view path) const;
  std::vector<GameObject*> RootObjects() const;
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

  // --- routines ---
  RoutineHandle StartRoutine(Component* owner, Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopRoutines(const Component* owner);
  size_t RunningRoutineCount() const;
  void InvokeLater(Component* owner, std::string method, float delaySeconds);

  // --- scenes ---
  void SetBuildScenes(std::vector<std::string> names);  // index 0 = the first scene
  const std::vector<std::string>& buildScenes() const { return buildScenes_; }
  int BuildIndexOf(std::string_view name) const;
  // Replaces the active scene at the end of the frame; null when the name is unknown.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  // Loads a scene now (start-up and tests); false when it is unknown or unreadable.
  bool LoadSceneImmediate(std::string_view name);
  const SceneInfo& activeScene() const { return activeScene_; }
  // The active scene has run a whole frame since it came in (woken, started,
  // updated, laid out). A scene that replaces another at the end of a frame
  // has not: drawn then, it would show what its set-up has yet to hide or move.
  bool activeSceneHasRun() const { return frameCount_ > activeSceneSince_; }

  // --- time ---
  float deltaTime() const { return inFixed_ ? fixedDeltaTime_ : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  long frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixed_; }

  // --- application ---
  std::string persistentDataPath;
  int targetFrameRate = -1;
  bool quitRequested = false;
  // Sends the pause or resume notice to every active component.
  void SetApplicationPaused(bool paused);
  bool applicationPaused() const { return paused_; }

  // Jobs posted from any thread; drained at the start of every frame.
  const std::shared_ptr<JobQueue>& mainThreadJobs() const { return mainThreadJobs_; }

  std::mt19937& rng() { return rng_; }

  // --- platform layers ---
  template <class S>
  S& System();
  template <class S>
  S* FindSystem() const;

  // Engine internals used by GameObject, Component and Transform.
  void OnComponentAdded(Component* component);
  void OnActiveChanged(GameObject* object, bool wasActiveInHierarchy);
  void OnReparented(GameObject* object, bool wasActiveInHierarchy);
  void OnEnabledChanged(Component* component);
  // Runs a component call at the engine boundary: an error is logged, not thrown.
  template <class Call>
  static void SafeCall(Component* component, const char* what, Call&& call) {
    try {
      call();
    } catch (...) {
      ReportCallError(component, what, std::current_exception());
    }
  }
  static void ReportCallError(Component* component, const char* what, std::exception_ptr error);

 private:
  struct RoutineEntry;
  struct DelayedDestroy;
  struct DelayedInvoke;
  struct PendingSpawn;

  GameObject* NewObject(std::string name, Transform* parent);
  GameObject* CreateFromNode(const Json& node, Transform* parent, const std::string& parentPath, LoadContext& ctx,
                             PendingSpawn& batch, const std::shared_ptr<const TemplateDoc>& owner);
  void WakeBatch(PendingSpawn& batch);
  void Activate(GameObject* object);
  void Deactivate(GameObject* object);
  // OnDisable when the component was enabled, and the end of its routines.
  void DisableAndStop(Component* component);
  void RunPendingStarts();
  void TickRoutines();
  bool ResumeIfReady(Routine::Handle h);
  void EndFrame();
  void ProcessDestroyQueue();
  // Destroys a hierarchy now; it and its components stay, dead, in the object
  // list and the component lists until FreeDeadObjects.
  void DestroyNow(GameObject* object);
  // Dead components leave the lists, then dead objects are freed.
  void FreeDeadObjects();
  void DestroyComponentNow(Component* component);
  void ActivatePendingScene();
  bool ReplaceScene(const std::string& name);
  // The systems by Order; a snapshot, so a system added meanwhile waits for the next pass.
  std::shared_ptr<const std::vector<EngineSystem*>> SortedSystems();
  void CallSystems(void (EngineSystem::*phase)());
  void ForgetComponent(Component* component);  // its places in the lists become null
  void CompactComponentLists();  // removed and dead components leave the lists

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> behaviours_;  // every component, in creation order; null once removed
  // The components whose type has its own Update, LateUpdate or FixedUpdate,
  // in creation order; null once removed. The frame calls only these.
  std::vector<Component*> updaters_, lateUpdaters_, fixedUpdaters_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Object*> destroyQueue_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<DelayedInvoke> delayedInvokes_;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;

  std::vector<std::string> buildScenes_;
  SceneInfo activeScene_;
  int nextSceneHandle_ = 1;
  std::string pendingScene_;
  std::shared_ptr<AsyncOperation> pendingSceneOp_;

  float deltaTime_ = 0, unscaledDeltaTime_ = 0, fixedDeltaTime_ = 0.02f, timeScale_ = 1;
  double time_ = 0, unscaledTime_ = 0, fixedAccumulator_ = 0;
  long frameCount_ = 0;
  long activeSceneSince_ = 0;  // frameCount_ when the active scene came in
  bool inFixed_ = false;
  bool paused_ = false;

  std::shared_ptr<JobQueue> mainThreadJobs_;
  std::mt19937 rng_{12345u};
  std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
  std::shared_ptr<const std::vector<EngineSystem*>> sortedSystems_;  // null when a system was added
};

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
  for (Component* c : behaviours_) {
    if (!c || c->IsDestroyRequested()) continue;
    if (!includeInactive && !c->gameObject()->activeInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (Component* c : behaviours_) {
    if (!c || c->IsDestroyRequested()) continue;
    if (!includeInactive && !c->gameObject()->activeInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  }
  return out;
}

template <class S>
S& World::System() {
  auto it = systems_.find(typeid(S));
  if (it != systems_.end()) return static_cast<S&>(*it->second);
  auto system = std::make_unique<S>();
  S& ref = *system;
  systems_.emplace(typeid(S), std::move(system));
  sortedSystems_.reset();
  return ref;
}

template <class S>
S* World::FindSystem() const {
  auto it = systems_.find(typeid(S));
  return it == systems_.end() ? nullptr : static_cast<S*>(it->second.get());
}

// Free functions in the engine's usual spelling, acting on World::Current().
GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
void Destroy(Object* object, float delaySeconds = 0);
void DontDestroyOnLoad(GameObject* object);

}  // namespace engine
