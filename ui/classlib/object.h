// Run-time class information: each class that declares it can tell its
// name and base, be tested with IsKindOf, and (when dynamically creatable)
// be made from its class record.
#pragma once

#include <cstddef>

// Gives each declared class one static record linked to its base's record. The virtual
// GetRuntimeClass returns the record of the object's real class, and IsKindOf climbs the links
// from there. Records are compared by address, so the name plays no part in the test. A DECLARE
// macro goes into the class body and the matching IMPLEMENT macro into one source file.
class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  // Null for a class implemented with IMPLEMENT_DYNAMIC, which stores no creator.
  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

// Leaves the class body at public access, so members after it need their own label.
#define DECLARE_DYNAMIC(name)             \
 public:                                  \
  static const CRuntimeClass class##name; \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name) \
  DECLARE_DYNAMIC(name)         \
  static CObject* CreateObject();

#define IMPLEMENT_RUNTIME_CLASS_(name, base, create)                                                            \
  const CRuntimeClass name::class##name = {#name, static_cast<int>(sizeof(name)), create, RUNTIME_CLASS(base)}; \
  const CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

#define IMPLEMENT_DYNAMIC(name, base) IMPLEMENT_RUNTIME_CLASS_(name, base, nullptr)
// The creator is a member of the class, so the default constructor it calls may be protected.
#define IMPLEMENT_DYNCREATE(name, base)              \
  CObject* name::CreateObject() { return new name; } \
  IMPLEMENT_RUNTIME_CLASS_(name, base, name::CreateObject)
