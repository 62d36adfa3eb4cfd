// A settings document: a value-store file opened by path whatever its form
// (binary container first, then XML), created in either form, handing out
// its root node and written back when it is closed.
#pragma once

#include "core/store/store_node.h"
#include "core/string.h"

class CTAFContainerFile;
class CTAFXmlStore;
class ClBitmap;

class CTAFStoreFile {
 public:
  // With a path, the document is opened at once (see GetRoot for the result).
  explicit CTAFStoreFile(LPCSTR path = nullptr, BOOL readOnly = 1, LPCSTR rootName = nullptr);
  virtual ~CTAFStoreFile();
  CTAFStoreFile(const CTAFStoreFile&) = delete;
  CTAFStoreFile& operator=(const CTAFStoreFile&) = delete;

  // Releases the root and writes the document back: a writable XML document
  // is saved, a container file closes. Every node obtained from the document
  // must have been released. 0 when the document could not be written.
  virtual BOOL Close();

  // 0 when a document is open already, or the path holds neither a container
  // nor an XML document (with that root element name, when one is given).
  BOOL Open(LPCSTR path, BOOL readOnly, LPCSTR rootName);
  // kind: kStoreTagTAF or kStoreTagXML. Without replace, an existing document
  // of the kind (and root name) is kept.
  BOOL Create(LPCSTR path, DWORD kind, BOOL replace, LPCSTR rootName);

  // The root node, or NULL; callers neither take nor release a reference.
  CTAFStoreNode* GetRoot() const { return m_root; }

  // The string "Name" of the root, and its form in the system's language.
  BOOL GetName(ClString& name);
  BOOL GetLocalizedName(ClString& name);
  // Reads the root's image node "PresetIcon" into the bitmap; 0 when there
  // is none or no document is open. (Defined with the image descriptor.)
  BOOL LoadPresetIcon(ClBitmap& bitmap);

 protected:
  BOOL m_readOnly = 1;
  CTAFXmlStore* m_xml = nullptr;
  CTAFContainerFile* m_container = nullptr;
  CTAFStoreNode* m_root = nullptr;
  ClString m_path;

 private:
  // 1 open, 0 failed, -1 not a container.
  int OpenContainer(LPCSTR path, DWORD mode, BOOL readOnly);
  BOOL AdoptXml(CTAFXmlStore* store, LPCSTR path, BOOL readOnly);
};

// A preset file: a settings document opened read-only.
class CTAFPresetFile : public CTAFStoreFile {
 public:
  explicit CTAFPresetFile(LPCSTR path) : CTAFStoreFile(path, 1, nullptr) {}
};
