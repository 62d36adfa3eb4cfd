// A counted list of heap copies of C strings.
#pragma once

#include "core/array.h"
#include "core/ref_object.h"

class ClStringList : public ClRefObject {
 public:
  ClStringList();
  ~ClStringList() override;

  virtual UINT GetCount() const;
  // The string at the index; null when out of range.
  virtual const char* GetAt(UINT index) const;
  virtual void AddString(const char* text);
  // Appends a copy of the text; a null text is ignored.
  virtual void Add(const char* text);

 private:
  ClArray<char*> m_strings;
};
