/*
 * Builds, stores and walks the linked chain of title objects. A list holds one reference to its
 * head and each object holds one to its successor; loading reads a kind from the node, looks up
 * its creator in a shared table and appends the object if it loads. Reset, Render and Notify enter
 * at the head and travel on through the base class methods, so an override that does not call the
 * base ends the walk there.
 */
#include "titles/title_object.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "titles/title_group.h"
#include "titles/title_text_rotate.h"
#include "titles/title_text_single.h"

// The position of a name is the kind number, so the order must match the TITLE_OBJECT_ values and
// the creator table; "Group" is at index 3. Other stores keep the bare number, so reordering would
// change what they mean.
const char kTitleObjectKindNames[] =
    "Rectangle\0TextSingle\0TextMulti\0Group\0TextVertical\0TextRotate\0ImageTile\0TextMultiVertical\0";

namespace {

// Running out of memory gives null, which CreateObject turns into ClErrOutOfMemory.
template <class Kind>
ClTitleObject* Make(ClTitleCaption* caption) {
  return new (std::nothrow) Kind(caption);
}

// The kinds built here; the others register themselves.
std::atomic<ClTitleObjectCreator> g_creators[TITLE_OBJECT_KIND_COUNT] = {
    nullptr,
    &Make<ClTitleTextSingle>,
    nullptr,
    &Make<ClTitleGroup>,
    &Make<ClTitleTextVertical>,
    &Make<ClTitleTextRotate>,
    nullptr,
    nullptr,
};

// The longest result, "Object" with an 11-character negative int and the terminator, takes 18
// bytes.
void FormatObjectName(char (&name)[24], int index) { std::snprintf(name, sizeof name, "Object%i", index); }

}  // namespace

void RegisterTitleObjectKind(int kind, ClTitleObjectCreator creator) {
  if (kind >= 0 && kind < TITLE_OBJECT_KIND_COUNT) g_creators[kind].store(creator);
}

void WriteTitleObjectType(CTAFStoreNode* node, int kind) {
  if (node->GetTypeTag() == kStoreTagXML)
    node->SetEnum("Type", kTitleObjectKindNames, kind);
  else
    node->SetDword("Type", static_cast<DWORD>(kind));
}

ClTitleObject::~ClTitleObject() {
  // The rest of the chain goes one object at a time, so that a long chain
  // does not nest one destructor per object.
  ClTitleObject* next = m_next;
  m_next = nullptr;
  while (next) {
    // An object that is also held elsewhere lives on and keeps its own tail, so the walk drops one
    // reference and stops.
    if (next->GetRefCount() != 1) {
      next->Release();
      break;
    }
    ClTitleObject* after = next->m_next;
    // Detached before the release, so its destructor finds no tail to walk.
    next->m_next = nullptr;
    next->Release();
    next = after;
  }
}

void ClTitleObject::Reset() {
  if (m_next) m_next->Reset();
}

void ClTitleObject::Render(const TitleRenderContext& context) {
  if (m_next) m_next->Render(context);
}

void ClTitleObject::Notify(int code, void* data) {
  if (m_next) m_next->Notify(code, data);
}

void ClTitleObjectList::PrefetchResources() {
  if (m_head) m_head->PrefetchResources();
}

BOOL ClTitleObjectList::Load(CTAFStoreNode* node, ClTitleCaption* caption, int arg) {
  Clear();
  if (!node) return FALSE;
  // Numbering must be gapless: with Object0, Object1 and Object3, the last is not read. A child
  // that exists but does not load is skipped without ending the loop.
  for (int i = 0;; ++i) {
    char name[24];
    FormatObjectName(name, i);
    CTAFNodeRef child(node->OpenChild(name));
    if (!child) break;
    CreateObject(child.get(), caption, arg);
  }
  return m_head != nullptr;
}

BOOL ClTitleObjectList::Save(CTAFStoreNode* node, int arg) {
  if (!node) return TRUE;
  int i = 0;
  for (ClTitleObject* object = m_head; object; object = object->GetNext(), ++i) {
    char name[24];
    FormatObjectName(name, i);
    CTAFNodeRef child(node->OpenOrCreateChild(name));
    if (child) object->Save(child.get(), arg);
  }
  return TRUE;
}

BOOL ClTitleObjectList::CreateObject(CTAFStoreNode* node, ClTitleCaption* caption, int arg) {
  const int kind = node->GetEnum("Type", kTitleObjectKindNames, -1);
  if (kind < 0 || kind >= TITLE_OBJECT_KIND_COUNT) return FALSE;
  const ClTitleObjectCreator creator = g_creators[kind].load();
  if (!creator) return FALSE;
  ClTitleObject* object = creator(caption);
  if (!object) throw ClErrOutOfMemory();
  BOOL loaded = FALSE;
  try {
    loaded = object->Load(node, arg);
  } catch (...) {
    object->Release();
    throw;
  }
  if (loaded) Append(object);
  // Append took its own reference, so this drops the creator's; an object that did not load is
  // destroyed here.
  object->Release();
  return loaded;
}

void ClTitleObjectList::Append(ClTitleObject* object) {
  if (!object) return;
  // SetNext takes over a reference without adding one, so this one serves as either the head's or
  // the predecessor's.
  object->AddRef();
  if (!m_head) {
    m_head = object;
    return;
  }
  ClTitleObject* last = m_head;
  while (last->GetNext()) last = last->GetNext();
  last->SetNext(object);
}

void ClTitleObjectList::Clear() {
  if (m_head) m_head->Release();
  m_head = nullptr;
}

void ClTitleObjectList::Reset() {
  if (m_head) m_head->Reset();
}

void ClTitleObjectList::Render(const TitleRenderContext& context) {
  if (m_head) m_head->Render(context);
}

void ClTitleObjectList::Notify(int code, void* data) {
  if (m_head) m_head->Notify(code, data);
}

void ClTitleObjectList::ResetAll() {
  for (ClTitleObject* object = m_head; object; object = object->GetNext()) object->ResetOwn();
}
