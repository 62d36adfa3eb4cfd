// The chain of title layout objects that draws a caption: the common base
// every kind keeps, the list that owns a chain, and the render context that
// travels down it.
#pragma once

#include "core/ref_object.h"
#include "platform/types.h"

class CTAFStoreNode;
class ClFrame;
class ClTitleCaption;

// Caption changes reported through Notify.
enum {
  TITLE_NOTIFY_TEXT = 0,       // data: the caption's ClTitleVariables
  TITLE_NOTIFY_FONT = 1,       // data: the caption's ClTitleFont
  TITLE_NOTIFY_VARIABLES = 2,  // data: the caption's ClTitleVariables
};

// Object kinds: the "Type" index of a stored object.
enum {
  TITLE_OBJECT_RECTANGLE = 0,
  TITLE_OBJECT_TEXT_SINGLE = 1,
  TITLE_OBJECT_TEXT_MULTI = 2,
  TITLE_OBJECT_GROUP = 3,
  TITLE_OBJECT_TEXT_VERTICAL = 4,
  TITLE_OBJECT_TEXT_ROTATE = 5,
  TITLE_OBJECT_IMAGE_TILE = 6,
  TITLE_OBJECT_TEXT_MULTI_VERTICAL = 7,
  TITLE_OBJECT_KIND_COUNT = 8,
};

// What one frame's render hands down the chain.
struct TitleRenderContext {
  ClFrame* frame;
  double time;  // the title's relative time, 0..1
};

class ClTitleObject : public ClRefObject {
 public:
  explicit ClTitleObject(ClTitleCaption* caption) : m_caption(caption) {}
  ClTitleObject(const ClTitleObject&) = delete;
  ClTitleObject& operator=(const ClTitleObject&) = delete;
  // Releases the rest of the chain.
  ~ClTitleObject() override;

  // Drops cached renderings; the base passes the call on.
  virtual void Reset();
  virtual void PrefetchResources() {}
  virtual BOOL Load(CTAFStoreNode* node, int arg) = 0;
  virtual BOOL Save(CTAFStoreNode* node, int arg) = 0;
  virtual void Render(const TitleRenderContext& context);
  virtual void Notify(int code, void* data);
  // Drops this object's own caches and those of the objects nested in it,
  // never the rest of the chain: what a cache release walks over.
  virtual void ResetOwn() {}

  ClTitleObject* GetNext() const { return m_next; }
  // Takes over the reference the caller holds.
  void SetNext(ClTitleObject* next) { m_next = next; }
  ClTitleCaption* GetCaption() const { return m_caption; }

 protected:
  ClTitleCaption* m_caption;  // not owned
  ClTitleObject* m_next = nullptr;
};

class ClTitleObjectList {
 public:
  ClTitleObjectList() = default;
  ClTitleObjectList(const ClTitleObjectList&) = delete;
  ClTitleObjectList& operator=(const ClTitleObjectList&) = delete;
  virtual ~ClTitleObjectList() { Clear(); }
  virtual void PrefetchResources();

  // Replaces the chain with the objects of the node's "Object%i" children;
  // true when at least one loaded.
  BOOL Load(CTAFStoreNode* node, ClTitleCaption* caption, int arg);
  // Writes the chain as "Object%i" children; always true.
  BOOL Save(CTAFStoreNode* node, int arg);
  // Makes the kind the node's "Type" names, loads it and appends it; false
  // when the kind is unknown or its load fails. Throws ClErrOutOfMemory.
  BOOL CreateObject(CTAFStoreNode* node, ClTitleCaption* caption, int arg);
  // Adds a reference to the object and puts it at the end of the chain.
  void Append(ClTitleObject* object);
  void Clear();

  void Reset();
  void Render(const TitleRenderContext& context);
  void Notify(int code, void* data);
  // Every object of the chain, and those nested in them, drops its caches.
  void ResetAll();

  ClTitleObject* GetHead() const { return m_head; }

 private:
  ClTitleObject* m_head = nullptr;
};

// Makes an object of one kind for a caption (reference count 1).
using ClTitleObjectCreator = ClTitleObject* (*)(ClTitleCaption* caption);
// Sets the maker of a kind (index 0..7); a kind without one is skipped
// when a caption loads.
void RegisterTitleObjectKind(int kind, ClTitleObjectCreator creator);

// The kind names, NUL-separated and ended by an empty one, index = kind.
extern const char kTitleObjectKindNames[];
// "Type": the name in XML stores, the index elsewhere.
void WriteTitleObjectType(CTAFStoreNode* node, int kind);
