// The "Import Images from Memory Card" dialog: lists the cards on the
// removable volumes (a "DCIM" folder in a volume's root holding pictures)
// and appends every picture of the chosen card to the show, each scene with
// its own copy of the picture so that the card may go afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/removable_volumes.h"
#include "wizard/binder_dialog.h"

class CCardImportDlg : public CGradientDialog {
 public:
  // An item's data word: the volume's index in the top 8 bits, the number
  // of pictures in the low 24.
  static constexpr int kVolumeShift = 24;
  static constexpr uint32_t kCountMask = 0xFFFFFF;
  static constexpr size_t kMaxVolumes = 256;

  explicit CCardImportDlg(CWnd* parent);

  // IDOK after an import ran (also when pictures failed), IDCANCEL when no
  // card was found or the user cancelled.
  BOOL OnInitDialog() override;
  // Fills the list from the removable volumes; whether a card was found.
  BOOL ScanCards();
  // Counts the pictures of the card folder and adds its item; TRUE when
  // it was added.
  BOOL AddCard(size_t volumeIndex, const std::string& cardFolder);
  void OnImport();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void ImportPictures(const std::vector<std::string>& pictures);

  std::vector<VrVolume> m_volumes;
  HIMAGELIST m_picture = nullptr;
};
