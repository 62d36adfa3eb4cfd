/*
 * Checks the capture device and level kept in the user's registry, the mixer and speaker calls in
 * sound mode "null", and UTF-8 to UTF-16 conversion. The registry tests mix the settings functions
 * with direct registry access, which pins the stored form too. Their fixture deletes the key
 * around each test, so each starts from the defaults.
 */
#include "media/capture_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "core/registry_access.h"
#include "media/speaker_mute_guard.h"
#include "platform/registry.h"
#include "support/sound_sink.h"

namespace {

const char kSubKey[] = "GUI\\KernelKey";

class CaptureSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { Forget(); }
  void TearDown() override { Forget(); }
  static void Forget() {
    const std::string key = std::string(kProductRegistryKey) + "\\" + kSubKey;
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  }
};

TEST_F(CaptureSettingsTest, TheDeviceGuidRoundTripsAndMissingOrBadTextGivesTheZeroGuid) {
  EXPECT_EQ(LoadCaptureDevice(), GUID{});
  const GUID guid{0x1234ABCD, 0x0102, 0xA0B0, {1, 2, 3, 4, 5, 6, 7, 0xFE}};
  SaveCaptureDevice(guid);
  char text[64] = "";
  ASSERT_TRUE(RegReadUser(REG_SZ, kSubKey, "CaptureDevice", text, sizeof(text), ""));
  // The eight tail bytes split after the second: 01 02 form the fourth group, 03 to FE the last.
  EXPECT_STREQ(text, "{1234ABCD-0102-A0B0-0102-0304050607FE}");
  EXPECT_EQ(LoadCaptureDevice(), guid);
  for (const char* bad : {"", "{1234ABCD-0102}", "not a guid at all", "\xff\xfe"}) {
    RegWriteUser(REG_SZ, kSubKey, "CaptureDevice", bad, static_cast<DWORD>(std::string(bad).size() + 1));
    EXPECT_EQ(LoadCaptureDevice(), GUID{}) << bad;
  }
}

TEST_F(CaptureSettingsTest, TheMicrophoneLevelIsStoredInThousandths) {
  EXPECT_DOUBLE_EQ(GetCaptureVolume(), 0.75);
  const DWORD stored = 400;
  RegWriteUser(REG_DWORD, kSubKey, "CaptureVolume", &stored, sizeof(stored));
  EXPECT_DOUBLE_EQ(GetCaptureVolume(), 0.4);
}

TEST(MixerLevels, WithoutASoundCardNothingIsSetAndNoVolumeIsRestored) {
  SoundModeScope mode("null");
  SetRecordingLevels(0.5, 2.0, "Some card");
  SetRecordingLevels(0.5, 0.5, "");
  DWORD volume = 1;
  EXPECT_FALSE(ClSpeakerMuteGuard::ReadSpeakerVolume(&volume));
  // The 1 set above must be overwritten: a failed read clears the result to zero.
  EXPECT_EQ(volume, 0u);
  ClSpeakerMuteGuard guard;  // reads nothing, so writes nothing back
}

TEST(AnsiToWide, ConvertsUtf8IntoTheGivenOrANewBuffer) {
  WCHAR buffer[16];
  EXPECT_EQ(AnsiToWide("G\xC3\xA9", buffer), buffer);
  EXPECT_EQ(std::u16string(buffer), u"G\u00E9");
  WCHAR* made = AnsiToWide("\xF0\x9F\x8E\xB5!");
  ASSERT_NE(made, nullptr);
  // This character lies beyond U+FFFF and takes two UTF-16 units. Without a given buffer the
  // caller owns the result and frees it with delete[].
  EXPECT_EQ(std::u16string(made), u"\U0001F3B5!");
  delete[] made;
  EXPECT_EQ(AnsiToWide("\xC3"), nullptr);
  EXPECT_EQ(AnsiToWide(nullptr), nullptr);
}

}  // namespace
