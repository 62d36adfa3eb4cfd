// Reading the effect list: one entry per child of its root, in order, each
// with its display name, its preset's path and its tile picture.
#include <memory>

#include "core/path_aliases.h"
#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "imaging/bitmap.h"
#include "wizard/dialogs/effects_dlg.h"

namespace {

constexpr size_t kEntryNameBuffer = kStoreNameBufferSize;

// A picture the list reader fills and frees.
struct EntryPicture : ClBitmap {
  ~EntryPicture() { Free(); }
};

// The entry's own picture: an image node in its "Icon" key, else the image
// file its "Icon" string names; then the preset's icon.
bool ReadPicture(CTAFStoreNode* entry, CTAFPresetFile* preset, ClBitmap& picture) {
  if (picture.LoadKey(entry, "Icon", nullptr) && picture.HasPixels()) return true;
  picture.Free();
  ClString file;
  if (file.ReadValue(entry, "Icon") && !file.IsEmpty()) {
    const ClString path = ExpandPath(file.GetText());
    if (picture.LoadFile(path.GetText(), -1, nullptr, ClRgb(0, 0, 0, 255)) && picture.HasPixels()) return true;
    picture.Free();
  }
  return preset && preset->GetRoot() && preset->LoadPresetIcon(picture) && picture.HasPixels();
}

}  // namespace

BOOL CEffectsDlg::FillFromNode(CTAFStoreNode* root) {
  if (!root) return 0;
  int count = 0;
  for (char name[kEntryNameBuffer]; root->GetChildName(static_cast<DWORD>(count), name, sizeof name);) ++count;
  m_count = count;
  m_entries.clear();
  m_entries.reserve(static_cast<size_t>(count));
  m_gallery.Layout(count);
  for (int i = 0; i < count; ++i) {
    CTAFNodeRef entry(root->OpenChildAt(static_cast<DWORD>(i)));
    EffectEntry read;
    std::unique_ptr<CTAFPresetFile> preset;
    ClString file;
    if (entry && file.ReadValue(entry.get(), "File")) {
      read.path = ExpandPath(file.GetText()).GetText();
      preset = std::make_unique<CTAFPresetFile>(read.path.c_str());
    }
    ClString name;
    if (entry && name.ReadLocalizedValue(entry.get(), "Name", 0))
      read.name = name.GetText();
    else if (preset && preset->GetLocalizedName(name))
      read.name = name.GetText();
    EntryPicture picture;
    const bool pictured = entry && ReadPicture(entry.get(), preset.get(), picture);
    m_gallery.AddPicture(pictured ? &picture : nullptr);
    m_entries.push_back(std::move(read));
  }
  return 1;
}
