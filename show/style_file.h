// A style file (".STY"): a value-store document with the root "Style" that
// carries the style guard and an "Info" section with the style's name and
// description.
#pragma once

#include "core/store/store_file.h"
#include "core/string.h"

class ClStyleFile : public CTAFStoreFile {
 public:
  // The unnamed root item that marks a document as a style; non-zero.
  static constexpr char kGuardName[] = "#4B7E2C19";
  static constexpr char kRootName[] = "Style";

  // With a path, opens it at once.
  explicit ClStyleFile(const char* path = nullptr, int readOnly = 1);
  ~ClStyleFile() override;

  // 1 when the path holds a style: a container or an XML document with the
  // root "Style", a non-zero guard and an "Info" section; else 0 (closed).
  int Open(const char* path, int readOnly);
  // "Name" and "Description" of "Info"; the string is left as it was when
  // the value is missing.
  void GetName(ClString& name);
  void GetDescription(ClString& description);
  BOOL Close() override;

 private:
  CTAFStoreNode* m_info = nullptr;
};
