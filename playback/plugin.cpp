/*
 * Checks a plug-in library, then maps it and releases it again by a load count.
 */
#include "playback/plugin.h"

#include "platform/library.h"

ClPlugin::ClPlugin(const char* path, PLGHost* owner) : m_path(path ? path : ""), m_owner(owner), m_fileInfo{} {
  HMODULE check = LoadLibraryA(m_path.GetText());
  if (!check) return;
  const auto* info = reinterpret_cast<const PLGFileInfoRecord*>(GetProcAddress(check, "PLGFileInfo"));
  if (info && std::memcmp(info->productId, PLG_PRODUCT_ID, sizeof PLG_PRODUCT_ID) == 0 &&
      info->version == PLG_CONTRACT_VERSION) {
    m_fileInfo = *info;
    // The handle of the check is still open here, so the library stays mapped from the check
    // through Load.
    Load();
  }
  FreeLibrary(check);
}

ClPlugin::~ClPlugin() {
  if (m_library) {
    // With the count at 0 the decrement in Unload gives -1, so the library is let go however many
    // loads are outstanding.
    m_loadCount = 0;
    Unload();
  }
}

int ClPlugin::Load() {
  if (m_library) {
    ++m_loadCount;
    return 1;
  }
  if (m_fileInfo.kind == 0) return 0;
  HMODULE library = LoadLibraryA(m_path.GetText());
  if (!library) return 0;
  auto init = reinterpret_cast<PLGInitFunction>(GetProcAddress(library, "PLGInit"));
  PLGModule* root = init ? init(m_owner) : nullptr;
  if (!root) {
    FreeLibrary(library);
    m_library = nullptr;
    m_root = nullptr;
    m_loadCount = 0;
    return 0;
  }
  m_library = library;
  m_root = root;
  m_loadCount = 1;
  return 1;
}

void ClPlugin::Unload() {
  if (!m_library) return;
  if (--m_loadCount > 0) return;
  m_loadCount = 0;
  PLGModule* root = m_root;
  m_root = nullptr;
  // The module's code lies in the library, so its release has to come before FreeLibrary.
  if (root) root->Release();
  FreeLibrary(m_library);
  m_library = nullptr;
}
