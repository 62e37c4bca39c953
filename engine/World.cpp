/*
 * Runs the game: it owns the objects, systems and routines, advances them frame by frame in Step,
 * and spawns objects from JSON documents. Spawning builds the whole batch first, then reads
 * fields, then wakes components, so callbacks meet complete objects. Destruction is mostly
 * requested and flagged during a frame and carried out in EndFrame, which also activates a
 * requested scene. Callbacks may add components, routines or requests at almost any point, so the
 * loops here work on snapshots, swapped-out batches or a count taken beforehand. The free
 * functions and Time at the end forward to the one current World.
 */
#include "engine/World.h"

#include <algorithm>
#include <cassert>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

namespace {
World* gCurrent = nullptr;
}

// One started routine. Stopping only sets the flags; TickRoutines destroys the coroutine frame
// later, because the routine being stopped may be the one that is running. The running flag is
// shared with the RoutineHandle given to the caller and outlives this entry.
struct World::RoutineEntry {
  Ref<Component> owner;
  const Component* ownerId = nullptr;  // identity only, never dereferenced
  Routine::Handle handle;
  std::shared_ptr<bool> running = std::make_shared<bool>(true);
  bool stopped = false;
};

struct World::DelayedDestroy {
  Ref<Object> object;
  // Game time, so a delayed destruction waits while the time scale is 0.
  double at;
};

struct World::DelayedInvoke {
  Ref<Component> component;
  std::string method;
  double at;
};

// A document's component nodes as spawning reads them, worked out once per node.
struct SpawnPlans {
  // Keyed by the address of the JSON node, so a document must neither change nor move its nodes
  // once plans exist for it.
  struct ComponentNode {
    std::string typeName;
    const ComponentType* type = nullptr;  // null: no such type
    bool enabled = true;
    FieldPlan fields;
  };
  std::unordered_map<const Json*, ComponentNode> components;
  std::unordered_map<const Json*, FieldPlan> overrides;  // the "set" members of template instances
};

// Everything one spawn collects before its components may run. The field reads wait here until the
// objects of the batch exist, so that a field can refer to an object that appears later in the
// document.
struct World::PendingSpawn {
  struct Fields {
    Ref<Component> component;
    const FieldPlan* plan;
    LoadContext* ctx;
  };
  std::vector<GameObject*> objects;
  std::vector<Fields> fields;
  // Held by pointer because Fields entries keep addresses of these contexts while the vector
  // grows.
  std::vector<std::unique_ptr<LoadContext>> contexts;
  SpawnPlans ownPlans;  // for nodes of no kept document

  // The plans of the document the nodes belong to.
  SpawnPlans& PlansOf(const std::shared_ptr<const TemplateDoc>& owner) {
    if (!owner) return ownPlans;
    // Created on the first spawn and stored in the document itself, so later spawns of the same
    // template share it.
    if (!owner->spawnPlans) owner->spawnPlans = std::make_shared<SpawnPlans>();
    return *owner->spawnPlans;
  }
};

namespace {

// Unknown and abstract types get a plan as well, without fields, and the caller reports them.
// References into the map stay good when it grows, which lets a batch keep a pointer to
// plan.fields.
const SpawnPlans::ComponentNode& ComponentPlan(SpawnPlans& plans, const Json& cnode) {
  if (auto it = plans.components.find(&cnode); it != plans.components.end()) return it->second;
  SpawnPlans::ComponentNode plan;
  plan.typeName = cnode.value("type", std::string());
  plan.type = ComponentRegistry::Find(plan.typeName);
  if (plan.type && plan.type->create) {
    plan.enabled = cnode.value("enabled", true);
    plan.fields = FieldPlan::For(*plan.type, cnode);
  }
  return plans.components.emplace(&cnode, std::move(plan)).first->second;
}

const FieldPlan& OverridePlan(SpawnPlans& plans, const ComponentType& type, const Json& members) {
  if (auto it = plans.overrides.find(&members); it != plans.overrides.end()) return it->second;
  return plans.overrides.emplace(&members, FieldPlan::For(type, members)).first->second;
}

}  // namespace

World::World() : mainThreadJobs_(std::make_shared<JobQueue>()) {
  assert(!gCurrent && "only one World at a time");
  gCurrent = this;
  MainThread::Attach(mainThreadJobs_);
  // Build index -1 is also what BuildIndexOf gives for a name outside the list. Objects made
  // before the first scene loads carry this scene's handle.
  activeScene_ = {"", -1, nextSceneHandle_++};
}

// Teardown order matters: OnDisable and OnDestroy run while the systems and World::Current still
// work, coroutine frames go before the objects their locals may point to, and the systems go after
// the objects.
World::~World() {
  for (auto& r : routines_) r->stopped = true;
  std::vector<GameObject*> roots = RootObjects();
  for (GameObject* o : roots) {
    if (o->IsAlive()) DestroyNow(o);
  }
  // The lists are emptied of dead components while those can still be asked whether they are
  // alive.
  CompactComponentLists();
  for (auto& r : routines_) {
    *r->running = false;
    if (r->handle) r->handle.destroy();
  }
  routines_.clear();
  objects_.clear();
  systems_.clear();
  MainThread::Attach(nullptr);
  gCurrent = nullptr;
}

World* World::Current() { return gCurrent; }

void World::ReportCallError(Component* component, const char* what, std::exception_ptr error) {
  std::string who = component ? Cat(component->TypeName(), ".", what, " on '", component->name(), "'") : what;
  try {
    // Rethrowing is the way to get from the stored pointer back to a typed exception and its
    // message.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Log::Error(Cat("Exception in ", who, ": ", e.what()));
  } catch (...) {
    Log::Error(Cat("Unknown exception in ", who));
  }
}

// ---------------------------------------------------------------- frames

void World::Step(float dt) {
  // The order inside a frame is part of the contract: jobs, Start, fixed steps, Update, routines,
  // delayed calls, systems, LateUpdate, end of frame. A routine therefore sees the results of this
  // frame's Update, and LateUpdate sees those of the routines.
  if (dt < 0) dt = 0;
  ++frameCount_;
  unscaledDeltaTime_ = dt;
  deltaTime_ = dt * timeScale_;
  time_ += deltaTime_;
  unscaledTime_ += dt;

  // Jobs from other threads and from asynchronous work.
  JobQueue::Job job;
  while (mainThreadJobs_->TryTake(job)) SafeCall(nullptr, "main-thread job", job);
  CallSystems(&EngineSystem::BeginFrame);

  RunPendingStarts();

  // The cap keeps a long stall from demanding an ever longer run of fixed steps. At time scale 1
  // and a 0.02 s step, a one-second frame adds 0.333 s to an empty accumulator: 16 steps run and
  // about 0.013 s is carried over.
  fixedAccumulator_ += std::min(dt, 1.f / 3.f) * timeScale_;
  // The small tolerance lets a sum that rounding left just short of a step still count as one.
  while (fixedAccumulator_ + 1e-9 >= fixedDeltaTime_) {
    fixedAccumulator_ -= fixedDeltaTime_;
    inFixed_ = true;
    // Objects made in the previous fixed step get their Start before their first FixedUpdate.
    RunPendingStarts();
    // The count is taken first and the list is read by index, since a callback may append to it
    // and move its storage. Components added meanwhile are not called in this pass.
    size_t n = fixedUpdaters_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = fixedUpdaters_[i];
      if (c && c->started_ && c->enableCalled_ && !c->IsDestroyRequested())
        SafeCall(c, "FixedUpdate", [c] { c->FixedUpdate(); });
    }
    CallSystems(&EngineSystem::FixedStep);
    inFixed_ = false;
  }

  RunPendingStarts();
  size_t n = updaters_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = updaters_[i];
    // Entries can be null after ForgetComponent. A component is called only between OnEnable and
    // OnDisable, and only once it has started.
    if (c && c->started_ && c->enableCalled_ && !c->IsDestroyRequested()) SafeCall(c, "Update", [c] { c->Update(); });
  }

  TickRoutines();

  // Delayed calls by name.
  if (!delayedInvokes_.empty()) {
    // Due calls are moved out before any of them runs, because a called method may itself use
    // InvokeLater. A call it adds with no delay therefore waits for the next frame. The calls run
    // in the order they were requested, not by due time.
    std::vector<DelayedInvoke> due;
    std::erase_if(delayedInvokes_, [&](DelayedInvoke& d) {
      if (time_ + 1e-9 < d.at) return false;
      due.push_back(std::move(d));
      return true;
    });
    for (auto& d : due) {
      // Whether the object is active or the component enabled is not asked here: a delayed call
      // still reaches a hidden one.
      Component* c = d.component.get();
      if (!c || c->IsDestroyRequested()) continue;
      const MethodInfo* m = c->type() ? c->type()->FindMethod(d.method) : nullptr;
      if (!m) {
        Log::Error(Cat("Trying to invoke method ", c->TypeName(), ".", d.method, " couldn't be called."));
        continue;
      }
      SafeCall(c, d.method.c_str(), [&] { m->call(*c); });
    }
  }

  CallSystems(&EngineSystem::Update);

  n = lateUpdaters_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = lateUpdaters_[i];
    if (c && c->started_ && c->enableCalled_ && !c->IsDestroyRequested())
      SafeCall(c, "LateUpdate", [c] { c->LateUpdate(); });
  }
  CallSystems(&EngineSystem::LateUpdate);

  EndFrame();
}

void World::StepFrames(int count, float dt) {
  for (int i = 0; i < count; ++i) Step(dt);
}

// The condition is tested before each step and once more after the last, so it holds at return
// whenever the result is true, and with maxFrames 0 it is simply evaluated.
bool World::StepUntil(const std::function<bool()>& condition, int maxFrames, float dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    Step(dt);
  }
  return condition();
}

void World::StepSeconds(float seconds, float dt) {
  // Rounds to the nearest whole number of frames: 0.1 s at 0.03 s per frame is 3.33, so 3 frames
  // run.
  int frames = static_cast<int>(seconds / dt + 0.5f);
  StepFrames(frames, dt);
}

std::shared_ptr<const std::vector<EngineSystem*>> World::SortedSystems() {
  if (sortedSystems_) return sortedSystems_;
  auto out = std::make_shared<std::vector<EngineSystem*>>();
  out->reserve(systems_.size());
  for (auto& [type, s] : systems_) out->push_back(s.get());
  // Systems of equal Order keep the order in which systems_ lists them.
  std::stable_sort(out->begin(), out->end(), [](EngineSystem* a, EngineSystem* b) { return a->Order() < b->Order(); });
  sortedSystems_ = std::move(out);
  return sortedSystems_;
}

void World::CallSystems(void (EngineSystem::*phase)()) {
  auto systems = SortedSystems();  // kept: a system added meanwhile must not free it
  for (EngineSystem* s : *systems) (s->*phase)();
}

void World::RunPendingStarts() {
  // A Start may enable further components, which land in the emptied queue and are started by
  // another round of the same call, after the current batch.
  while (!pendingStart_.empty()) {
    std::vector<Ref<Component>> batch;
    batch.swap(pendingStart_);
    std::stable_sort(batch.begin(), batch.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
      int oa = a ? a->StartOrder() : 0;
      int ob = b ? b->StartOrder() : 0;
      return oa < ob;
    });
    for (auto& ref : batch) {
      Component* c = ref.get();
      // A component switched off before its Start is dropped from the queue; enabling it again
      // queues it anew. One that was queued twice that way is skipped the second time by started_.
      if (!c || c->started_ || !c->enableCalled_ || c->IsDestroyRequested()) continue;
      c->started_ = true;
      SafeCall(c, "Start", [c] { c->Start(); });
    }
  }
}

void World::EndFrame() {
  // Systems see the frame's objects before anything is removed. Delayed destructions that are due
  // then join the normal queue, so both kinds are carried out together, and the scene change comes
  // last.
  CallSystems(&EngineSystem::EndFrame);
  if (!delayedDestroys_.empty()) {
    std::vector<Ref<Object>> due;
    std::erase_if(delayedDestroys_, [&](DelayedDestroy& d) {
      if (!d.object) return true;
      if (time_ + 1e-9 < d.at) return false;
      due.push_back(d.object);
      return true;
    });
    for (auto& r : due) Destroy(r.get());
  }
  ProcessDestroyQueue();
  ActivatePendingScene();
}

// ---------------------------------------------------------------- objects

GameObject* World::NewObject(std::string name, Transform* parent) {
  auto owned = std::make_unique<GameObject>(std::move(name));
  GameObject* o = owned.get();
  // A child belongs to its parent's scene, which can differ from the active one when the parent
  // was kept by DontDestroyOnLoad.
  o->sceneHandle_ = parent ? parent->gameObject()->sceneHandle_ : activeScene_.handle;
  objects_.push_back(std::move(owned));
  if (parent) {
    // Linked directly, not through SetParent: the new object has no world placement to preserve
    // and nothing to wake yet.
    o->transform_->parent_ = parent;
    parent->children_.push_back(o->transform_);
    GameObject::StructureChanged();
  }
  return o;
}

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
  return NewObject(std::move(name), parent);
}

void World::OnComponentAdded(Component* c) {
  behaviours_.push_back(c);
  const ComponentType* type = c->type_;
  // A type the registry does not know is called in every phase.
  if (!type || type->phases & ComponentType::kUpdate) updaters_.push_back(c);
  if (!type || type->phases & ComponentType::kLateUpdate) lateUpdaters_.push_back(c);
  if (!type || type->phases & ComponentType::kFixedUpdate) fixedUpdaters_.push_back(c);
  GameObject* o = c->gameObject_;
  // While a batch is under construction the component is only registered, and WakeBatch wakes it
  // once its fields are read. On an inactive object Activate does so later.
  if (o->constructing_ || !o->activeInHierarchy()) return;
  c->awoken_ = true;
  SafeCall(c, "Awake", [c] { c->Awake(); });
  // Awake may have deactivated the object; it is enabled when it is shown again.
  if (c->enabled_ && !c->enableCalled_ && !c->IsDestroyRequested() && o->activeInHierarchy()) {
    c->enableCalled_ = true;
    SafeCall(c, "OnEnable", [c] { c->OnEnable(); });
    pendingStart_.emplace_back(c);
  }
}

// Awake runs once in a component's life, OnEnable each time it becomes active, and Start is queued
// only if it has not run. The flags awoken_, enableCalled_ and started_ record how far each
// component has come.
void World::Activate(GameObject* root) {
  std::vector<GameObject*> order;
  root->CollectHierarchy(order);
  for (GameObject* o : order) {
    if (!o->activeInHierarchy() || o->IsDestroyRequested()) continue;
    // Copy: Awake may add components.
    std::vector<Component*> comps;
    for (auto& c : o->components_) comps.push_back(c.get());
    for (Component* c : comps) {
      if (c == o->transform_ || c->IsDestroyRequested()) continue;
      if (!c->awoken_) {
        c->awoken_ = true;
        SafeCall(c, "Awake", [c] { c->Awake(); });
      }
      // The active state is asked again because the Awake just above may have hidden the object.
      if (c->enabled_ && !c->enableCalled_ && o->activeInHierarchy()) {
        c->enableCalled_ = true;
        SafeCall(c, "OnEnable", [c] { c->OnEnable(); });
        if (!c->started_) pendingStart_.emplace_back(c);
      }
    }
  }
}

void World::DisableAndStop(Component* c) {
  if (c->enableCalled_) {
    // Cleared before the callback, so a nested request to disable the same component does not call
    // OnDisable twice.
    c->enableCalled_ = false;
    SafeCall(c, "OnDisable", [c] { c->OnDisable(); });
  }
  StopRoutines(c);
}

void World::Deactivate(GameObject* root) {
  std::vector<GameObject*> order;
  root->CollectHierarchy(order);
  for (GameObject* o : order) {
    for (auto& owned : o->components_) DisableAndStop(owned.get());
  }
}

// Compares the effective state before and after, parents included. Switching on a child of an
// inactive parent changes nothing effective, so no callback runs.
void World::OnActiveChanged(GameObject* object, bool wasActive) {
  bool now = object->activeInHierarchy();
  if (!wasActive && now) Activate(object);
  if (wasActive && !now) Deactivate(object);
}

void World::OnReparented(GameObject* object, bool wasActive) {
  if (object->constructing_) return;
  // A root object moved under a parent joins that parent's scene.
  if (object->transform_->parent_) {
    // An object moved out to the root level keeps the scene handle it had.
    int handle = object->transform_->parent_->gameObject()->sceneHandle_;
    std::vector<GameObject*> all;
    object->CollectHierarchy(all);
    for (GameObject* o : all) o->sceneHandle_ = handle;
  }
  OnActiveChanged(object, wasActive);
}

void World::OnEnabledChanged(Component* c) {
  GameObject* o = c->gameObject_;
  if (o->constructing_ || !c->awoken_ || !o->activeInHierarchy()) return;
  if (c->enabled_ && !c->enableCalled_) {
    c->enableCalled_ = true;
    SafeCall(c, "OnEnable", [c] { c->OnEnable(); });
    if (!c->started_) pendingStart_.emplace_back(c);
  } else if (!c->enabled_ && c->enableCalled_) {
    // Routines go on here: they stop when the object is deactivated or the component destroyed,
    // not when the component is merely disabled.
    c->enableCalled_ = false;
    SafeCall(c, "OnDisable", [c] { c->OnDisable(); });
  }
}

// Builds the object for one node and, by recursion, its children, adding to the batch without
// running component callbacks. ctx records each object under its path in the document, and owner
// is the document that holds the node, null when no document is kept.
GameObject* World::CreateFromNode(const Json& node, Transform* parent, const std::string& parentPath,
                                  LoadContext& ctx, PendingSpawn& batch,
                                  const std::shared_ptr<const TemplateDoc>& owner) {
  if (!node.is_object()) {
    Log::Error("Object node is not a JSON object in " + ctx.document());
    return nullptr;
  }
  auto member = [&](const char* key) -> const Json* {
    auto it = node.find(key);
    return it == node.end() ? nullptr : &*it;
  };
  auto applyPlacement = [&](GameObject* o) {
    if (const Json* j = member("name")) o->name = j->get<std::string>();
    if (const Json* j = member("tag")) o->tag = j->get<std::string>();
    if (const Json* j = member("layer")) o->layer = j->get<int>();
    if (const Json* j = member("active")) {
      o->activeSelf_ = j->get<bool>();
      GameObject::HierarchyChanged();
    }
    Transform* t = o->transform_;
    if (const Json* j = member("position")) FieldIO<Vector3>::Read(*j, t->localPosition, ctx);
    if (const Json* j = member("rotation")) FieldIO<Quaternion>::Read(*j, t->localRotation, ctx);
    if (const Json* j = member("scale")) FieldIO<Vector3>::Read(*j, t->localScale, ctx);
  };

  // An instance node contributes name, tag, layer, active state, placement and "set"; components
  // and children come from the template.
  if (const Json* templatePath = member("template")) {
    // An instance of another template, with its own settings on top.
    Prefab prefab = Resources::Load(templatePath->get<std::string>());
    if (!prefab) return nullptr;
    // The template gets its own context, so paths inside it resolve against its own objects. It
    // must live until WakeBatch, hence its place in the batch.
    batch.contexts.push_back(std::make_unique<LoadContext>(prefab.path()));
    LoadContext& inner = *batch.contexts.back();
    GameObject* o = CreateFromNode(prefab.doc()->root, parent, "", inner, batch, prefab.doc());
    if (!o) return nullptr;
    applyPlacement(o);
    // Worked out after applyPlacement, which may have renamed the object.
    std::string path = parentPath.empty() ? o->name : parentPath + "/" + o->name;
    std::vector<GameObject*> sub;
    o->CollectHierarchy(sub);
    // The template's objects are also entered in the outer document's context. With an instance
    // "Left" under "Tank", its child "Barrel" is recorded as "Tank/Left/Barrel".
    for (GameObject* s : sub) {
      std::string rel;
      for (Transform* t = s->transform_; t && t != o->transform_; t = t->parent_)
        rel = rel.empty() ? t->gameObject()->name : t->gameObject()->name + "/" + rel;
      ctx.Add(rel.empty() ? path : path + "/" + rel, s);
    }
    if (const Json* set = member("set"); set && set->is_object()) {
      for (auto it = set->begin(); it != set->end(); ++it) {
        const ComponentType* type = ComponentRegistry::Find(it.key());
        Component* target = nullptr;
        // Only components on the instance's root object can be set. If several share the type, the
        // last one is taken.
        for (auto& c : o->components_) {
          if (type && c->type_ == type) target = c.get();
        }
        if (!target) {
          Log::Error("Template instance '" + path + "' has no component " + it.key() + " in " + ctx.document());
          continue;
        }
        // Queued after the template's own fields, so these values are read later and win. The plan
        // belongs to owner because the "set" node lies in the outer document.
        batch.fields.push_back({Ref<Component>(target), &OverridePlan(batch.PlansOf(owner), *type, it.value()), &ctx});
      }
    }
    return o;
  }

  std::string name = node.value("name", std::string("GameObject"));
  std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  GameObject* o = NewObject(name, parent);
  // Must be set before components are added: it keeps OnComponentAdded from waking them with
  // unread fields.
  o->constructing_ = true;
  batch.objects.push_back(o);
  // Remembers the node so that Instantiate can copy this object later; the shared document pointer
  // keeps that node alive.
  auto source = std::make_shared<ObjectSource>();
  source->doc = owner;
  source->node = &node;
  o->source_ = std::move(source);
  applyPlacement(o);
  ctx.Add(path, o);

  if (const Json* components = member("components")) {
    SpawnPlans& plans = batch.PlansOf(owner);
    for (const Json& cnode : *components) {
      const SpawnPlans::ComponentNode& plan = ComponentPlan(plans, cnode);
      if (!plan.type) {
        Log::Error("Unknown component type '" + plan.typeName + "' on '" + path + "' in " + ctx.document());
        continue;
      }
      if (!plan.type->create) {
        Log::Error("Component type '" + plan.typeName + "' is abstract (on '" + path + "')");
        continue;
      }
      std::unique_ptr<Component> c = plan.type->create();
      c->enabled_ = plan.enabled;
      Component* raw = o->AddComponent(std::move(c));
      batch.fields.push_back({Ref<Component>(raw), &plan.fields, &ctx});
    }
  }
  if (const Json* children = member("children")) {
    // A child that fails is reported and left out; its parent and siblings are still built.
    for (const Json& child : *children) CreateFromNode(child, o->transform_, path, ctx, batch, owner);
  }
  return o;
}

// Works in three passes. Fields of the whole batch are read first, then the construction flag is
// lifted everywhere, and only then do callbacks run, so an Awake can rely on the loaded fields of
// other objects in the batch.
void World::WakeBatch(PendingSpawn& batch) {
  for (auto& f : batch.fields) {
    Component* c = f.component.get();
    if (c && c->type_) ComponentRegistry::ReadFields(*c, *c->type_, *f.plan, *f.ctx);
  }
  for (GameObject* o : batch.objects) o->constructing_ = false;
  for (GameObject* o : batch.objects) {
    if (!o->IsAlive() || o->IsDestroyRequested() || !o->activeInHierarchy()) continue;
    std::vector<Component*> comps;
    for (auto& c : o->components_) comps.push_back(c.get());
    for (Component* c : comps) {
      // An earlier Awake may already have woken this component, for example by hiding and showing
      // its object, so awoken_ is tested again.
      if (c == o->transform_ || c->awoken_ || c->IsDestroyRequested()) continue;
      c->awoken_ = true;
      SafeCall(c, "Awake", [c] { c->Awake(); });
      if (c->enabled_ && !c->enableCalled_ && o->activeInHierarchy() && !c->IsDestroyRequested()) {
        c->enableCalled_ = true;
        SafeCall(c, "OnEnable", [c] { c->OnEnable(); });
        pendingStart_.emplace_back(c);
      }
    }
  }
}

std::vector<GameObject*> World::SpawnDocument(const Json& objects, const std::string& documentName,
                                              const std::shared_ptr<const TemplateDoc>& owner) {
  // One batch and one context serve all root nodes, so roots can refer to each other and none
  // wakes before the last is built.
  PendingSpawn batch;
  LoadContext ctx(documentName);
  std::vector<GameObject*> roots;
  if (objects.is_array()) {
    for (const Json& node : objects) {
      if (GameObject* o = CreateFromNode(node, nullptr, "", ctx, batch, owner)) roots.push_back(o);
    }
  }
  WakeBatch(batch);
  return roots;
}

GameObject* World::Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
  if (!prefab) {
    Log::Error("Instantiate of an empty object template");
    return nullptr;
  }
  PendingSpawn batch;
  LoadContext ctx(prefab.path());
  GameObject* o = CreateFromNode(prefab.doc()->root, parent, "", ctx, batch, prefab.doc());
  if (!o) return nullptr;
  // Placed in world space before WakeBatch, so Awake and OnEnable already see the final position.
  o->transform_->SetPosition(position);
  o->transform_->SetRotation(rotation);
  WakeBatch(batch);
  return o;
}

// Keeps the template's own placement, relative to the parent.
GameObject* World::Instantiate(const Prefab& prefab, Transform* parent) {
  if (!prefab) {
    Log::Error("Instantiate of an empty object template");
    return nullptr;
  }
  PendingSpawn batch;
  LoadContext ctx(prefab.path());
  GameObject* o = CreateFromNode(prefab.doc()->root, parent, "", ctx, batch, prefab.doc());
  if (o) WakeBatch(batch);
  return o;
}

GameObject* World::Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
  if (!Alive(original)) {
    Log::Error("Instantiate of a destroyed object");
    return nullptr;
  }
  const auto& src = original->source_;
  GameObject* o = nullptr;
  if (src && src->node) {
    PendingSpawn batch;
    LoadContext ctx(src->doc ? src->doc->path : "copy");
    // The copy is built from the document node, not from the live components: field values changed
    // at run time are not carried over, while the name and active state are copied below.
    o = CreateFromNode(*src->node, parent, "", ctx, batch, src->doc);
    if (!o) return nullptr;
    o->name = original->name;
    o->activeSelf_ = original->activeSelf_;
    GameObject::HierarchyChanged();
    o->transform_->SetPosition(position);
    o->transform_->SetRotation(rotation);
    WakeBatch(batch);
  } else {
    Log::Warning("Copy of '" + original->name + "', which was not made from a document: an empty object");
    o = NewObject(original->name, parent);
    o->transform_->SetPosition(position);
    o->transform_->SetRotation(rotation);
  }
  return o;
}

// Marks and queues; the object stays in memory until the queue is processed, but lookups and frame
// calls skip it from now on. A delayed request leaves it unmarked until it is due, and repeated
// requests are queued once.
void World::Destroy(Object* object, float delaySeconds) {
  if (!Alive(object)) return;
  if (dynamic_cast<Transform*>(object)) {
    Log::Error("Destroying a transform is not allowed; destroy its object instead");
    return;
  }
  if (delaySeconds > 0) {
    delayedDestroys_.push_back({Ref<Object>(object), time_ + delaySeconds});
    return;
  }
  if (object->destroyRequested_) return;
  object->destroyRequested_ = true;
  GameObject::StructureChanged();
  destroyQueue_.push_back(object);
}

void World::ProcessDestroyQueue() {
  bool removed = false;
  // OnDisable and OnDestroy may request more destructions, so the queue is drained in rounds until
  // it stays empty.
  while (!destroyQueue_.empty()) {
    std::vector<Ref<Object>> batch;
    for (Object* o : destroyQueue_) batch.emplace_back(o);
    destroyQueue_.clear();
    for (auto& ref : batch) {
      Object* o = ref.get();
      // Gone already when an earlier entry of the batch took it along, as a parent does with its
      // child.
      if (!o) continue;
      removed = true;
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        DestroyNow(go);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        DestroyComponentNow(c);
      }
    }
  }
  if (removed) FreeDeadObjects();
}

// The lists must be compacted first: that step asks components whether they are alive, and freeing
// the objects frees those components.
void World::FreeDeadObjects() {
  CompactComponentLists();
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o->IsAlive(); });
}

// Ends a whole subtree in separate passes: everything is flagged, then disabled, then told
// OnDestroy, then marked dead. Each callback thus meets objects that are still in memory.
// FreeDeadObjects releases them.
void World::DestroyNow(GameObject* root) {
  GameObject::StructureChanged();
  std::vector<GameObject*> all;
  root->CollectHierarchy(all);
  for (GameObject* o : all) {
    o->destroyRequested_ = true;
    for (auto& c : o->components_) c->destroyRequested_ = true;
  }
  for (GameObject* o : all) {
    for (auto& owned : o->components_) DisableAndStop(owned.get());
  }
  for (GameObject* o : all) {
    for (auto& owned : o->components_) {
      Component* c = owned.get();
      // A component that was never woken gets no OnDestroy.
      if (c->awoken_ && c != o->transform_) SafeCall(c, "OnDestroy", [c] { c->OnDestroy(); });
    }
  }
  if (Transform* p = root->transform_->parent_) {
    std::erase(p->children_, root->transform_);
    root->transform_->parent_ = nullptr;
    GameObject::HierarchyChanged();
  }
  for (GameObject* o : all) {
    for (auto& owned : o->components_) owned->MarkDead();
    o->MarkDead();
  }
  // The dead components stay in the lists (skipped there) until
  // FreeDeadObjects, once for everything destroyed together.
}

void World::ForgetComponent(Component* c) {
  // Replaced by null, not erased, so that a loop of Step going through the list by index keeps its
  // place.
  for (auto* list : {&behaviours_, &updaters_, &lateUpdaters_, &fixedUpdaters_})
    std::replace(list->begin(), list->end(), c, static_cast<Component*>(nullptr));
}

void World::CompactComponentLists() {
  for (auto* list : {&behaviours_, &updaters_, &lateUpdaters_, &fixedUpdaters_})
    std::erase_if(*list, [](Component* c) { return !c || !c->IsAlive(); });
}

// Unlike an object, a component is freed right here by the erase at the end, so it has to leave
// the call lists before that.
void World::DestroyComponentNow(Component* c) {
  GameObject::StructureChanged();
  DisableAndStop(c);
  if (c->awoken_) SafeCall(c, "OnDestroy", [c] { c->OnDestroy(); });
  ForgetComponent(c);
  c->MarkDead();
  auto& comps = c->gameObject_->components_;
  std::erase_if(comps, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (!Alive(object)) return;
  Transform* root = object->transform_->root();
  std::vector<GameObject*> all;
  root->gameObject()->CollectHierarchy(all);
  // ReplaceScene destroys roots by scene handle, so this handle exempts them. The whole tree is
  // marked from its root, even when a child was passed.
  for (GameObject* o : all) o->sceneHandle_ = kDontDestroyScene;
}

std::vector<GameObject*> World::RootObjects() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_) {
    if (o->IsAlive() && !o->transform_->parent_) out.push_back(o.get());
  }
  return out;
}

GameObject* World::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (auto& o : objects_) {
    if (!o->IsAlive() || o->IsDestroyRequested() || o->transform_->parent_ || o->name != first) continue;
    Transform* t = rest.empty() ? o->transform_ : o->transform_->Find(rest);
    // Inactive results are rejected, and the search goes on with the next root of the same name.
    if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
  }
  return nullptr;
}

// ---------------------------------------------------------------- routines

RoutineHandle World::StartRoutine(Component* owner, Routine routine) {
  // The handle is owned here from now on, so the refusal below must destroy it.
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (!Alive(owner) || owner->IsDestroyRequested() || !owner->gameObject()->activeInHierarchy()) {
    Log::Warning("A routine could not be started because its object is inactive or destroyed");
    h.destroy();
    return {};
  }
  auto entry = std::make_unique<RoutineEntry>();
  entry->owner = owner;
  entry->ownerId = owner;
  entry->handle = h;
  RoutineEntry* e = entry.get();
  // Stored before the first resume, since that segment may start or stop routines. The entry is
  // held by pointer, so e survives growth of the vector.
  routines_.push_back(std::move(entry));
  RoutineHandle handle(e->running);
  h.resume();  // the first segment runs inside the start call
  if (h.done()) {
    e->stopped = true;
    *e->running = false;
  }
  return handle;
}

void World::StopRoutine(const RoutineHandle& handle) {
  for (auto& r : routines_) {
    // An empty handle matches nothing, because each entry has a flag of its own.
    if (r->running == handle.token()) {
      r->stopped = true;
      *r->running = false;
    }
  }
}

void World::StopRoutines(const Component* owner) {
  for (auto& r : routines_) {
    // Compares the raw identity, which works even when the owner reference no longer resolves.
    if (r->ownerId == owner) {
      r->stopped = true;
      *r->running = false;
    }
  }
}

size_t World::RunningRoutineCount() const {
  return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return !r->stopped; }));
}

void World::InvokeLater(Component* owner, std::string method, float delaySeconds) {
  if (!Alive(owner)) return;
  delayedInvokes_.push_back({Ref<Component>(owner), std::move(method), time_ + std::max(0.f, delaySeconds)});
}

// Resumes h when its wait is over and tells whether it did. Readiness is judged with this frame's
// clocks, which Step has advanced before routines are ticked.
bool World::ResumeIfReady(Routine::Handle h) {
  auto& p = h.promise();
  if (frameCount_ <= p.suspendedFrame) return false;  // every wait lasts until a later frame
  bool ready = false;
  switch (p.wait) {
    case WaitKind::None:
    case WaitKind::NextFrame: ready = true; break;
    case WaitKind::GameSeconds: ready = time_ + 1e-9 >= p.resumeAt; break;
    case WaitKind::RealSeconds: ready = unscaledTime_ + 1e-9 >= p.resumeAt; break;
    case WaitKind::Until:
      try {
        ready = !p.until || p.until();
      } catch (const std::exception& e) {
        Log::Error(std::string("Routine condition failed: ") + e.what());
        // A condition that throws ends the wait, so the failure is logged once and not in each
        // frame.
        ready = true;
      }
      break;
    case WaitKind::Child: {
      Routine::Handle child = p.child;
      // The child advances first. If it ends now, the parent goes on in the same frame, and a
      // chain of nested routines can unwind in a single tick.
      if (child && !child.done()) ResumeIfReady(child);
      if (!child || child.done()) {
        if (child) child.destroy();
        p.child = nullptr;
        ready = true;
      }
      break;
    }
  }
  if (!ready) return false;
  // Cleared before resuming, because the routine writes its next wait into the same promise while
  // it runs.
  p.wait = WaitKind::None;
  p.until = nullptr;
  h.resume();
  return true;
}

void World::TickRoutines() {
  // Routines started during the loop have already run their first segment and are not ticked until
  // the next frame.
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry* e = routines_[i].get();
    if (e->stopped) continue;
    Component* owner = e->owner.get();
    if (!owner || owner->IsDestroyRequested() || !owner->gameObject()->activeInHierarchy()) {
      e->stopped = true;
      continue;
    }
    ResumeIfReady(e->handle);
    if (e->handle.done()) e->stopped = true;
  }
  // Frames are destroyed only after the loop, so a routine that stopped itself is no longer
  // running by then.
  std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) {
    if (!e->stopped) return false;
    *e->running = false;
    if (e->handle) e->handle.destroy();
    return true;
  });
}

// ---------------------------------------------------------------- scenes

void World::SetBuildScenes(std::vector<std::string> names) { buildScenes_ = std::move(names); }

int World::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < buildScenes_.size(); ++i) {
    if (buildScenes_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// Only records the request; the scene is replaced at the end of the frame. Null means the name is
// not in the build list.
std::shared_ptr<AsyncOperation> World::LoadSceneAsync(std::string_view name) {
  if (BuildIndexOf(name) < 0) {
    Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build scene list");
    return nullptr;
  }
  if (pendingSceneOp_) {
    // A later request in the same frame replaces the earlier one; both complete.
    pendingSceneOp_->isDone = true;
    pendingSceneOp_->progress = 1;
  }
  pendingScene_ = std::string(name);
  pendingSceneOp_ = std::make_shared<AsyncOperation>();
  pendingSceneOp_->progress = 0.1f;
  return pendingSceneOp_;
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildScenes_.size())) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: no such index");
    return nullptr;
  }
  return LoadSceneAsync(buildScenes_[static_cast<size_t>(buildIndex)]);
}

// Replaces the scene inside the call, without waiting for the end of the frame.
bool World::LoadSceneImmediate(std::string_view name) {
  if (BuildIndexOf(name) < 0) {
    Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build scene list");
    return false;
  }
  return ReplaceScene(std::string(name));
}

void World::ActivatePendingScene() {
  if (!pendingSceneOp_) return;
  // The request is moved out first, because an Awake in the new scene may ask for another one.
  // That request then stays pending until the next EndFrame.
  auto op = std::move(pendingSceneOp_);
  std::string name = std::move(pendingScene_);
  pendingSceneOp_.reset();
  bool ok = ReplaceScene(name);
  op->failed = !ok;
  op->progress = 1;
  // Set on failure as well, so a waiting caller is released and has to look at failed.
  op->isDone = true;
}

bool World::ReplaceScene(const std::string& name) {
  // The document is read and parsed before anything is destroyed, so a missing or malformed one
  // leaves the current scene running.
  std::string text;
  if (!Resources::ReadAssetFile("scenes/" + name + ".json", text)) {
    Log::Error("Scene '" + name + "' has no document");
    return false;
  }
  auto doc = std::make_shared<TemplateDoc>();
  doc->path = "scene " + name;
  try {
    doc->root = Json::parse(text);
  } catch (const std::exception& e) {
    Log::Error("Scene '" + name + "' is not valid JSON: " + e.what());
    return false;
  }
  // The old scene goes first, then the new one wakes.
  int oldHandle = activeScene_.handle;
  for (GameObject* o : RootObjects()) {
    if (o->sceneHandle_ == oldHandle && o->IsAlive()) DestroyNow(o);
  }
  // Handles what the old scene's callbacks asked to destroy. FreeDeadObjects follows in its own
  // right, since the queue frees memory only when it removed something.
  ProcessDestroyQueue();
  FreeDeadObjects();
  // Must precede the spawn, which stamps new objects with the active handle. Reloading the same
  // scene still gets a fresh handle.
  activeScene_ = {name, BuildIndexOf(name), nextSceneHandle_++};
  activeSceneSince_ = frameCount_;
  static const Json empty = Json::array();
  // Both choices are existing values, so no copy is made and the plans point into doc->root.
  // Objects keep doc through their source, which lets it outlive this function.
  SpawnDocument(doc->root.contains("objects") ? doc->root["objects"] : empty, doc->path, doc);
  return true;
}

// ---------------------------------------------------------------- application

void World::SetApplicationPaused(bool paused) {
  paused_ = paused;
  size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = behaviours_[i];
    // Disabled components are told too, as long as they have been woken and their object is
    // active.
    if (c && c->awoken_ && c->gameObject()->activeInHierarchy() && !c->IsDestroyRequested())
      SafeCall(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
  }
}

// ---------------------------------------------------------------- free functions

GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  // The Instantiate functions need a current World, whereas Destroy and DontDestroyOnLoad do
  // nothing without one.
  return World::Current()->Instantiate(prefab, position, rotation, parent);
}
GameObject* Instantiate(const Prefab& prefab, Transform* parent) { return World::Current()->Instantiate(prefab, parent); }
GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  return World::Current()->Instantiate(original, position, rotation, parent);
}
void Destroy(Object* object, float delaySeconds) {
  if (auto* w = World::Current()) w->Destroy(object, delaySeconds);
}
void DontDestroyOnLoad(GameObject* object) {
  if (auto* w = World::Current()) w->DontDestroyOnLoad(object);
}

// ---------------------------------------------------------------- Time

float Time::deltaTime() { return World::Current() ? World::Current()->deltaTime() : 0.f; }
float Time::unscaledDeltaTime() { return World::Current() ? World::Current()->unscaledDeltaTime() : 0.f; }
float Time::fixedDeltaTime() { return World::Current() ? World::Current()->fixedDeltaTime() : 0.02f; }
float Time::time() { return World::Current() ? static_cast<float>(World::Current()->time()) : 0.f; }
double Time::timeAsDouble() { return World::Current() ? World::Current()->time() : 0.0; }
float Time::unscaledTime() { return World::Current() ? static_cast<float>(World::Current()->unscaledTime()) : 0.f; }
// The sum of the frame times given to Step, not a reading of the system clock.
double Time::realtimeSinceStartupAsDouble() { return World::Current() ? World::Current()->unscaledTime() : 0.0; }
float Time::timeScale() { return World::Current() ? World::Current()->timeScale() : 1.f; }
void Time::SetTimeScale(float scale) {
  if (auto* w = World::Current()) w->SetTimeScale(scale);
}
long Time::frameCount() { return World::Current() ? World::Current()->frameCount() : 0; }
bool Time::inFixedStep() { return World::Current() && World::Current()->inFixedStep(); }

}  // namespace engine
