/*
 * Opens a store file as a style by checking the root name, the guard value and the "Info" section
 * in turn, then keeps the "Info" node for reading the texts.
 */
#include "show/style_file.h"

#include "core/store/store_node.h"

ClStyleFile::ClStyleFile(const char* path, int readOnly) : CTAFStoreFile(nullptr, readOnly, nullptr) {
  if (path) (void)Open(path, readOnly);
}

// Close runs here so that the held "Info" node is released before the base class is destroyed.
ClStyleFile::~ClStyleFile() { (void)Close(); }

int ClStyleFile::Open(const char* path, int readOnly) {
  if (!CTAFStoreFile::Open(path, readOnly, kRootName)) return 0;
  if (GetRoot()->GetDword(kGuardName, 0) == 0) {
    (void)Close();
    return 0;
  }
  CTAFStoreNode* info = GetRoot()->OpenChild("Info");
  if (!info) {
    (void)Close();
    return 0;
  }
  if (m_info) m_info->Release();
  m_info = info;
  return 1;
}

void ClStyleFile::GetName(ClString& name) {
  if (m_info) name.ReadValue(m_info, "Name");
}

void ClStyleFile::GetDescription(ClString& description) {
  if (m_info) description.ReadValue(m_info, "Description");
}

BOOL ClStyleFile::Close() {
  if (m_info) {
    m_info->Release();
    m_info = nullptr;
  }
  return CTAFStoreFile::Close();
}
