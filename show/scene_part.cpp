/*
 * Makes scene effects and transitions from stored nodes through makers registered by type id. A
 * factory reads the id from the node, looks up the maker, calls it and lets the new object load
 * itself from the same node. Both maps share one mutex, held for a lookup or a registration but
 * not while a maker or a load runs. A maker must be registered before a node with its id is
 * loaded.
 */
#include "show/scene_part.h"

#include <map>
#include <mutex>
#include <new>

#include "core/exception.h"
#include "core/store/store_node.h"

namespace {

struct Registry {
  std::mutex lock;
  std::map<int, ClSceneEffectMaker> effects;
  std::map<int, ClTransitionMaker> transitions;
};

Registry& GetRegistry() {
  // Built on first use, so a registration made while static objects are being constructed still
  // finds it ready.
  static Registry registry;
  return registry;
}

template <class Maker>
Maker Find(std::map<int, Maker>& makers, int id) {
  std::lock_guard<std::mutex> guard(GetRegistry().lock);
  const auto found = makers.find(id);
  return found == makers.end() ? nullptr : found->second;
}

int ReadTypeId(CTAFStoreNode* node) { return node ? static_cast<int>(node->GetDword("hkID", 0)) : 0; }

}  // namespace

void ClSceneEffect::Render(ClSceneRenderRequest* request) {
  if (GetSource()) GetSource()->Render(request);
}

// ReadTypeId turns a null node into 0, so the separate test keeps one from matching a type id of
// 0.
bool ClSceneEffect::MatchesNode(CTAFStoreNode* node) { return node && ReadTypeId(node) == GetTypeId(); }

void RegisterSceneEffect(int id, ClSceneEffectMaker maker) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.effects[id] = maker;
}

void RegisterTransition(int id, ClTransitionMaker maker) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.transitions[id] = maker;
}

ClSceneEffect* CreateSceneEffect(CTAFStoreNode* node, ClResourceManager* resources) {
  const ClSceneEffectMaker maker = Find(GetRegistry().effects, ReadTypeId(node));
  if (!maker) throw ClErrConfiguration();
  ClSceneEffect* effect = nullptr;
  try {
    effect = maker(resources);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!effect) return nullptr;
  int loaded = 0;
  try {
    // A load that throws or returns 0 releases the half-loaded effect here, because the caller
    // never receives a pointer to it.
    loaded = effect->Load(node);
  } catch (...) {
    effect->Release();
    throw;
  }
  if (!loaded) {
    effect->Release();
    throw ClErrConfiguration();
  }
  return effect;
}

ClTransition* CreateTransition(CTAFStoreNode* node, ClResourceManager* resources) {
  const ClTransitionMaker maker = Find(GetRegistry().transitions, ReadTypeId(node));
  if (!maker) throw ClErrConfiguration();
  ClTransition* transition = nullptr;
  try {
    transition = maker(resources);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!transition) return nullptr;
  try {
    transition->Load(node);
  } catch (...) {
    transition->Release();
    throw;
  }
  return transition;
}

ClTransition* CreateDefaultTransition(ClResourceManager* resources) {
  const ClTransitionMaker maker = Find(GetRegistry().transitions, static_cast<int>(TRANSITION_ID_DISSOLVE));
  if (!maker) return nullptr;
  try {
    return maker(resources);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
