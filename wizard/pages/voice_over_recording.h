// A voice-over recorded for the current scene into a new file of the
// temporary folder: the name is drawn when the recording is made, the
// speakers are silent while the Recording dialog runs, and the file goes
// again unless the scene keeps it.
#pragma once

#include <functional>
#include <string>

class CWnd;
class ClStyleRandom;

class VoiceOverRecording {
 public:
  // The most names drawn before giving up.
  static constexpr int kMaxNameDraws = 1000;
  static constexpr int kRandomLetters = 5;

  // Draws a free name (ClErrFileSave when none of the draws is free).
  VoiceOverRecording();
  // Deletes the file unless it was kept.
  ~VoiceOverRecording();
  VoiceOverRecording(const VoiceOverRecording&) = delete;
  VoiceOverRecording& operator=(const VoiceOverRecording&) = delete;

  // Runs the Recording dialog with the speakers muted; true when the
  // recording is to be used, its length in `seconds`.
  bool Record(double* seconds, CWnd* parent);
  const char* GetPath() const { return m_path.c_str(); }
  // The scene has taken the file.
  void Keep() { m_kept = true; }

  // "<folder>/soundblurb" with five random lower-case letters and ".wav",
  // drawn until `exists` says no; empty after kMaxNameDraws draws.
  static std::string DrawName(const std::string& folder, ClStyleRandom& random,
                              const std::function<bool(const std::string&)>& exists);

 private:
  std::string m_path;
  bool m_kept = false;
};
