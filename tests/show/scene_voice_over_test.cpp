/*
 * Checks that a scene's voice-over clip takes its name from a store node and keeps it when saved.
 * SoundNode builds the node in memory, the scene turns that node or a plain WAV file into a
 * ClAudioScene, and the tests read the clip's name and length. Each test writes its own WAV file
 * first.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/store/store_node.h"
#include "core/store/xml_store.h"
#include "core/string.h"
#include "media/audio_scene.h"
#include "platform/language.h"
#include "support/show_fixture.h"
#include "support/sound_files.h"

using testshow::Seconds;
using testshow::ShowTest;

namespace {

constexpr int kRate = 22050;
constexpr double kPeak = 0.5;

class SceneVoiceOver : public ShowTest {
 protected:
  // A sound choice as the style keeps it: the clip's names and the sound.
  CTAFNodeRef SoundNode(const std::string& sound, const char* plainName, const char* localName) {
    CTAFXmlStore* store = new CTAFXmlStore(1);
    EXPECT_TRUE(store->New("Sound", 0));
    if (plainName) store->SetString("Name", plainName);
    if (localName) {
      // The key ends in the language ID as at least four hex digits: ID 0x0407 gives "Name.0407".
      const ClString key("Name.%04x", unsigned(GetSystemDefaultLangID()));
      store->SetString(key, localName);
    }
    // The sound lies in a child node, while the names stay on the root.
    CTAFNodeRef audio(store->CreateKey("AudioRes"));
    EXPECT_TRUE(audio);
    audio->SetString("AudioName", sound.c_str());
    audio->SetDouble("PeakVol", kPeak);
    return CTAFNodeRef(store);
  }
};

// The clip takes its name from the sound's node, the user's language first.
TEST_F(SceneVoiceOver, ANodeClipTakesItsNameFromTheNode) {
  struct Case {
    const char* plainName;
    const char* localName;
    const char* expected;
  };
  const Case cases[] = {
      {"Rain on the roof", nullptr, "Rain on the roof"},
      {"Rain on the roof", "Regen auf dem Dach", "Regen auf dem Dach"},
      {nullptr, nullptr, ""},
  };
  const std::string wav = Path("voice.wav");
  // 44100 samples at 22050 Hz make the 2 s checked below.
  testsound::WriteWav(wav, testsound::Music(kRate, kRate * 2), 2, kRate);
  ClProject project;
  AddSolid(project, Seconds(4), 10, 20, 30);
  ClScene* scene = Scene(project, 0);
  for (const Case& c : cases) {
    CTAFNodeRef node = SoundNode(wav, c.plainName, c.localName);
    // The same scene takes the three nodes in turn, so the last case also shows that a node
    // without names does not leave the previous clip's name behind.
    scene->SetVoiceOverNode(node.get(), kPeak);
    ClAudioScene* clip = scene->GetVoiceOver();
    ASSERT_NE(clip, nullptr) << c.expected;
    EXPECT_STREQ(clip->GetName().GetText(), c.expected);
    EXPECT_NEAR(clip->GetSourceLength(), 2.0, 0.01) << c.expected;
  }
}

// The name is saved with the clip and read back with it.
TEST_F(SceneVoiceOver, TheClipNameSurvivesSaveAndLoad) {
  const std::string wav = Path("voice.wav");
  testsound::WriteWav(wav, testsound::Music(kRate, kRate), 2, kRate);
  ClProject project;
  AddSolid(project, Seconds(4), 10, 20, 30);
  ClScene* scene = Scene(project, 0);
  scene->SetVoiceOverFile(wav.c_str());
  ASSERT_NE(scene->GetVoiceOver(), nullptr);
  // Set by hand after the file is loaded, so the clip loaded below can get this name only from the
  // saved node.
  scene->GetVoiceOver()->SetName("User-Recorded");
  CTAFXmlStore* store = new CTAFXmlStore(1);
  ASSERT_TRUE(store->New("Clip", 0));
  CTAFNodeRef node(store);
  ASSERT_TRUE(scene->GetVoiceOver()->Save(node.get()));
  // This clip is never given to the scene, so the test itself has to release it.
  ClAudioScene* loaded = new ClAudioScene(project.GetResourceManager(), nullptr);
  ASSERT_TRUE(loaded->Load(node.get()));
  EXPECT_STREQ(loaded->GetName().GetText(), "User-Recorded");
  loaded->Release();
}

}  // namespace
