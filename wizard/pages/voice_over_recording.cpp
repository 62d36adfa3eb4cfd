/*
 * Picks an unused file name in the temporary folder, records to it through a modal dialog and
 * removes the file on destruction unless Keep was called. The constructor makes the folder and
 * draws the name but does not create the file; a failed draw throws, so a constructed object has a
 * path.
 */
#include "wizard/pages/voice_over_recording.h"

#include <cstdint>
#include <ctime>
#include <filesystem>

#include "core/exception.h"
#include "media/resource_manager.h"
#include "media/speaker_mute_guard.h"
#include "show/style_random.h"
#include "wizard/dialogs/record_dlg.h"

namespace {

constexpr char kPrefix[] = "soundblurb";
constexpr char kExtension[] = ".wav";
constexpr int kLetters = 26;

// The names' generator, seeded once from the clock.
ClStyleRandom& NameRandom() {
  // One generator serves all recordings, since seeding anew within the same second would repeat
  // the same letters.
  static ClStyleRandom random(static_cast<uint32_t>(std::time(nullptr)));
  return random;
}

bool Exists(const std::string& path) {
  // With an error code the check does not throw; a failed check counts as a name that does not
  // exist.
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace

std::string VoiceOverRecording::DrawName(const std::string& folder, ClStyleRandom& random,
                                         const std::function<bool(const std::string&)>& exists) {
  // The folder's own separator joins the name to it.
  const char separator = folder.find('/') != std::string::npos ? '/' : '\\';
  std::string base = folder;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += separator;
  base += kPrefix;
  for (int draw = 0; draw < kMaxNameDraws; ++draw) {
    std::string name = base;
    // Five places of 26 letters give 11,881,376 possible names.
    for (int i = 0; i < kRandomLetters; ++i) name += static_cast<char>('a' + random.Next() % kLetters);
    name += kExtension;
    if (!exists(name)) return name;
  }
  return std::string();
}

VoiceOverRecording::VoiceOverRecording() {
  char folder[MAX_PATH] = "";
  ClResourceManager::GetTempFolder(folder);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  m_path = DrawName(folder, NameRandom(), Exists);
  if (m_path.empty()) throw ClErrFileSave(folder);
}

VoiceOverRecording::~VoiceOverRecording() {
  if (m_kept) return;
  std::error_code ignored;
  // A file that was never written, as after a cancelled dialog, is no error here.
  std::filesystem::remove(m_path, ignored);
}

bool VoiceOverRecording::Record(double* seconds, CWnd* parent) {
  // The guard lives until the function returns, so it spans the whole modal loop.
  ClSpeakerMuteGuard mute;
  CRecordDlg dialog(m_path.c_str(), seconds, parent);
  return dialog.DoModal() == IDOK;
}
