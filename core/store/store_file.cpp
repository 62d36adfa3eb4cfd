/*
 * Puts one interface over two document forms, a binary container and an XML store. A set m_root
 * means that a document is open and blocks another Open or Create; beside it either m_container or
 * m_xml is set. Open tries the container first and goes on to XML only when OpenContainer answers
 * -1. Close takes things down in order: the root node first, then the save or the closing of the
 * file.
 */
#include "core/store/store_file.h"

#include <new>

#include "core/store/container_directory.h"
#include "core/store/container_file.h"
#include "core/store/container_node.h"
#include "core/store/xml_store.h"

CTAFStoreFile::CTAFStoreFile(LPCSTR path, BOOL readOnly, LPCSTR rootName) {
  if (path) Open(path, readOnly, rootName);
}

CTAFStoreFile::~CTAFStoreFile() {
  // The result is lost here, so a caller who must know whether the document was written calls
  // Close itself.
  if (m_root) CTAFStoreFile::Close();
}

int CTAFStoreFile::OpenContainer(LPCSTR path, DWORD mode, BOOL readOnly) {
  CTAFContainerFile* file = new (std::nothrow) CTAFContainerFile();
  // Being out of memory is 0 rather than -1, so Open does not go on to try the path as XML.
  if (!file) return 0;
  if (!file->Open(path, mode)) {
    file->Destroy();
    return -1;  // not a container
  }
  CTAFContainerDirectory* root = file->GetDirectory(0);
  CTAFStoreNode* node = root ? new (std::nothrow) CTAFContainerNode(root, readOnly, 1) : nullptr;
  if (!node) {
    // Without a node the directory reference is still held here, and it goes back before the file
    // does.
    if (root) root->Release();
    file->Destroy();
    return 0;
  }
  m_container = file;
  m_root = node;
  return 1;
}

// The store's own reference is the document's; a second one is the root's.
BOOL CTAFStoreFile::AdoptXml(CTAFXmlStore* store, LPCSTR path, BOOL readOnly) {
  m_path = path;
  m_readOnly = readOnly;
  store->AddRef();
  m_xml = store;
  m_root = store;
  return 1;
}

BOOL CTAFStoreFile::Open(LPCSTR path, BOOL readOnly, LPCSTR rootName) {
  if (m_root || !path) return 0;
  const int container = OpenContainer(path, readOnly ? 0u : DWORD(CTAFContainerFile::kModeWrite), readOnly);
  if (container == 1) {
    m_readOnly = readOnly;
    return 1;
  }
  if (container == 0) return 0;  // a container without a root
  CTAFXmlStore* store = new (std::nothrow) CTAFXmlStore(1);
  if (!store) return 0;
  if (!store->Open(path, readOnly ? DWORD(CTAFXmlNode::kReadOnly) : 0u, rootName)) {
    store->Release();
    return 0;
  }
  return AdoptXml(store, path, readOnly);
}

BOOL CTAFStoreFile::Create(LPCSTR path, DWORD kind, BOOL replace, LPCSTR rootName) {
  if (m_root || !path) return 0;
  if (kind == kStoreTagTAF) {
    const DWORD mode = replace ? DWORD(CTAFContainerFile::kModeNew) : DWORD(CTAFContainerFile::kModeCreate);
    return OpenContainer(path, mode, 0) == 1;
  }
  if (kind != kStoreTagXML) return 0;
  CTAFXmlStore* store = new (std::nothrow) CTAFXmlStore(1);
  if (!store) return 0;
  // Without replace, an existing document is tried first; if it cannot be opened with this root
  // name, a new one is made.
  BOOL ok = !replace && store->Open(path, 0, rootName);
  if (!ok) ok = store->New(rootName, 0);
  if (!ok) {
    store->Release();
    return 0;
  }
  return AdoptXml(store, path, 0);
}

BOOL CTAFStoreFile::Close() {
  BOOL ok = 1;
  if (m_root) {
    m_root->Release();
    m_root = nullptr;
  }
  if (m_xml) {
    // The store outlives the release of the root above through the reference in m_xml, so it can
    // still be saved.
    if (!m_readOnly) ok = m_xml->Save(m_path);
    m_path.Empty();
    m_xml->Release();
    m_xml = nullptr;
  }
  if (m_container) {
    // The root node had to go first: the table closes only once no directory is open. The outcome
    // is read before Destroy gives the file up.
    const BOOL closed = m_container->ReleaseRoot();
    if (closed) ok = m_container->LastCloseSucceeded();
    m_container->Destroy();
    m_container = nullptr;
  }
  return ok;
}

BOOL CTAFStoreFile::GetName(ClString& name) { return m_root && name.ReadValue(m_root, "Name"); }

BOOL CTAFStoreFile::GetLocalizedName(ClString& name) { return m_root && name.ReadLocalizedValue(m_root, "Name", 0); }
