/*
 * Tests an export plug-in both as a built file and as code linked into the test, then the preset
 * files that supply its encoding profiles. The first test lets a plug-in list scan a folder,
 * create an instance and release it, checking when the module is mapped. The next ones drive a
 * module object in the process, whose error reports go to a recording host. The preset tests write
 * small store files, close them and read them back by path through the loading and listing
 * functions, and one checks the preset file of the build.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "platform/media_writer.h"
#include "platform/win/gdi.h"
#include "playback/plugin_list.h"
#include "plugins/wmv/plg_format.h"
#include "plugins/wmv/wmv_exporter.h"
#include "plugins/wmv/wmv_test_support.h"
#include "support/loaded_modules.h"

namespace fs = std::filesystem;

namespace {

std::string PluginFile() { return std::string(VR_BIN_DIR) + "/Plugins/Vidmarrow.PLG"; }

class HostList : public ClPluginList {
 public:
  HWND GetWindow() override { return nullptr; }
  // Records the call and answers 1 without showing anything, so a test can run unattended and
  // check afterwards that no box was asked for.
  int MessageBox(unsigned flags, const char*) override {
    flags_.push_back(flags);
    return 1;
  }
  std::vector<unsigned> flags_;
};

}  // namespace

TEST(VidmarrowPlugin, TheHostFindsItsOneFormatAndUnloadsItAfterwards) {
  HostList list;
  const std::string folder = wmvtest::TempFolder("plugins");
  // The plug-in lies one level below the folder that is scanned, so finding it shows that the scan
  // goes into subfolders.
  fs::create_directories(folder + "/Export");
  fs::copy_file(PluginFile(), folder + "/Export/Vidmarrow.PLG");
  ASSERT_EQ(list.ScanFolder(folder.c_str(), "*.PLG", 0, nullptr), 1);
  ASSERT_EQ(list.GetCount(), 1u);
  ClPluginEntry* entry = list.GetEntry(0);
  EXPECT_EQ(entry->GetKind(), PLG_KIND_EXPORTER);
  EXPECT_STREQ(entry->GetName(), "Windows Media exporter");
  EXPECT_STREQ(entry->GetDisplayName(), "Windows Media Files");
  EXPECT_STREQ(entry->GetFilter(), "*.WMV");
  EXPECT_STREQ(entry->GetDescription(), "Creates a video file for email or playback on your computer.");
  // The scan has already read the name, filter and description, yet leaves nothing mapped.
  EXPECT_FALSE(vrtest::IsMapped("Vidmarrow.PLG"));

  {
    // The reference ends with this block, before an instance is created, so the later check for
    // unmapping depends on the instance's release alone.
    ClPluginInterfaceRef button = entry->GetInterface(PLG_INTERFACE_BITMAP);
    ASSERT_FALSE(button.IsEmpty());
    auto* bitmap = button.GetAs<PLGBitmap>();
    EXPECT_EQ(bitmap->GetMaskColor(), 0xFF00FFu);
    HBITMAP picture = bitmap->LoadBitmap();  // from the plug-in's own resources
    EXPECT_NE(picture, nullptr);
    if (picture) DeleteObject(picture);
    EXPECT_TRUE(entry->GetInterface(7).IsEmpty());
  }
  ClPluginInstance* instance = list.CreateInstance(0);
  ASSERT_NE(instance, nullptr);
  EXPECT_STREQ(instance->GetExporter()->GetName(), "Windows Media exporter");
  EXPECT_TRUE(vrtest::IsMapped("Vidmarrow.PLG"));
  instance->Release();
  EXPECT_FALSE(vrtest::IsMapped("Vidmarrow.PLG"));
  EXPECT_TRUE(list.flags_.empty());
  list.RemoveAll();
  fs::remove_all(folder);
}

TEST(VidmarrowModule, FormatsHostsAndReports) {
  wmvtest::RecordingHost first, second;
  wmvtest::TestModule module;
  EXPECT_EQ(CPlgModuleBase::GetRegistered(), &module);
  EXPECT_EQ(module.CreateFormat(1), nullptr);
  PLGFormat* format = module.CreateFormat(0);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->GetKind(), 1);
  EXPECT_STREQ(format->GetName(), "Windows Media exporter");
  EXPECT_EQ(format->GetId(), 0);
  // Both objects are alive at once, so different addresses prove that each call makes a new one.
  // Release returning 0 shows that the caller held the only reference to each.
  PLGInterface* a = format->GetInterface(PLG_INTERFACE_BITMAP);
  PLGInterface* b = format->GetInterface(PLG_INTERFACE_BITMAP);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Release(), 0);
  EXPECT_EQ(b->Release(), 0);
  EXPECT_EQ(format->GetInterface(7), nullptr);
  format->Release();

  module.ReportError(WMV_MSG_INIT_FAILED);  // no host yet: nothing shown
  EXPECT_TRUE(module.SetHost(&first));
  // A second host replaces the first: the next report reaches only the second.
  EXPECT_TRUE(module.SetHost(&second));
  module.ReportError(WMV_MSG_INIT_FAILED);
  EXPECT_TRUE(first.boxes.empty());
  ASSERT_EQ(second.boxes.size(), 1u);
  EXPECT_EQ(second.boxes[0].text, "Could not initialize exporter");
  // Release detaches the host, so the report after it adds no box and the count stays at 1. The
  // module itself is a local object and can still be called.
  module.Release();
  module.ReportError(WMV_MSG_PROFILE_FAILED);
  EXPECT_EQ(second.boxes.size(), 1u);
}

TEST(VidmarrowExporter, ExportWithoutASourceReportsAndReturnsZero) {
  wmvtest::RecordingHost host;
  wmvtest::TestModule module;
  module.SetHost(&host);
  auto* exporter = static_cast<CWmvExporter*>(CreateWmvExporter());
  ASSERT_NE(exporter, nullptr);
  EXPECT_EQ(exporter->Export(nullptr), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "Could not initialize exporter");
  exporter->Release();
}

namespace {

// A preset file made by the test.
class PresetFile {
 public:
  explicit PresetFile(const char* name) : m_path(wmvtest::TempFolder(name)) {
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(m_file.Create(m_path.c_str(), kStoreTagTAF, TRUE, nullptr));
  }
  ~PresetFile() { std::remove(m_path.c_str()); }
  // The caller releases the returned node; the tests do so before Save closes the file.
  CTAFStoreNode* Section(const char* name) { return m_file.GetRoot()->OpenOrCreateChild(name); }
  // Closes the file so that the preset functions can open it by path. The returned pointer belongs
  // to this object and is valid only while it lives.
  const char* Save() {
    m_file.Close();
    return m_path.c_str();
  }

 private:
  std::string m_path;
  CTAFStoreFile m_file;
};

}  // namespace

TEST(WmvPresets, SectionsAreCutAtTwentyAndProfileDataIsAlwaysTerminated) {
  PresetFile file("presets.wpp");
  CTAFStoreNode* wide = file.Section("169");
  for (int i = 0; i < 25; ++i) {
    CTAFStoreNode* preset = wide->OpenOrCreateChild(ClString("P%02d", i));
    // The cast gives both arms of the conditional the same type. The temporary ClString lives
    // until the call has finished.
    preset->SetString("Name", i == 1 ? "" : static_cast<const char*>(ClString("Preset %d", i)));
    preset->SetString("Description", ClString("About %d", i));
    if (i == 2) preset->SetString("Description.0409", "In English");
    // Preset 0 fills the whole block without a terminator.
    std::u16string text = i == 0 ? std::u16string(kWmvProfileDataSize / 2, u'x') : u"video codec=wmv2\n";
    // The size is in bytes and leaves out the terminator: the 17 characters of the short text are
    // stored as 34 bytes, so loading has to terminate it.
    preset->SetBinary("ProfileData", text.data(), static_cast<DWORD>(text.size() * 2));
    preset->Release();
  }
  wide->Release();
  const char* path = file.Save();

  WmvPreset* table[kWmvMaxPresets] = {};
  ASSERT_TRUE(WmvLoadPresets(path, "169", table));
  for (WmvPreset* preset : table) EXPECT_NE(preset, nullptr);
  // Preset 0 filled every character of the block, so its last one gives way to the terminator.
  EXPECT_EQ(std::char_traits<char16_t>::length(table[0]->GetProfileText()), kWmvProfileDataSize / 2 - 1);
  EXPECT_EQ(std::u16string(table[3]->GetProfileText()), u"video codec=wmv2\n");
  WmvFreePresets(table);
  // Freeing also clears the entries, which lets the same table be passed to the loads below.
  EXPECT_EQ(table[0], nullptr);
  EXPECT_FALSE(WmvLoadPresets(path, "43", table));
  EXPECT_FALSE(WmvLoadPresets("/nonexistent/wmprofile.wpp", "169", table));

  // The list leaves out the preset without a name but keeps the indexes.
  const std::vector<WmvPresetItem> items = WmvListPresets(path, "169");
  // 25 presets were written and only P01 has an empty name, which leaves 24.
  ASSERT_EQ(items.size(), 24u);
  EXPECT_STREQ(items[0].name, "Preset 0");
  // The second item is P02: its index is the position in the section, not in the list, and is what
  // the description lookup takes.
  EXPECT_EQ(items[1].index, 2);
  EXPECT_STREQ(WmvPresetDescription(path, "169", 3), "About 3");
  EXPECT_STREQ(WmvPresetDescription(path, "169", 99), "");
  EXPECT_TRUE(WmvListPresets(path, "43").empty());
}

TEST(WmvPresets, TheBuildsPresetFileHasBothAspectRatiosAndEveryProfileIsUsable) {
  const std::string path = std::string(VR_BIN_DIR) + "/Plugins/WMProfiles/wmprofile.wpp";
  EXPECT_STREQ(WmvPresetSection(1.7777777778), "169");
  EXPECT_STREQ(WmvPresetSection(1.333333333), "43");
  for (const char* section : {"169", "43"}) {
    WmvPreset* table[kWmvMaxPresets] = {};
    ASSERT_TRUE(WmvLoadPresets(path.c_str(), section, table)) << section;
    int count = 0;
    for (WmvPreset* preset : table) {
      if (!preset) continue;
      ++count;
      auto writer = VrMediaWriter::Create();
      // The count has already gone up, so the message subtracts 1 to number the loaded presets
      // from 0.
      EXPECT_TRUE(writer->SetProfileText(preset->GetProfileText())) << section << " preset " << count - 1;
    }
    EXPECT_GE(count, 4) << section;
    // Equal numbers mean that no loaded preset lacks a name and that the table did not cut the
    // section short.
    EXPECT_EQ(WmvListPresets(path.c_str(), section).size(), static_cast<size_t>(count));
    WmvFreePresets(table);
  }
}

TEST(WmvPresets, NamesAndDescriptionsOfTheSystemsLanguageComeFirst) {
  PresetFile file("language.wpp");
  CTAFStoreNode* section = file.Section("43");
  CTAFStoreNode* preset = section->OpenOrCreateChild("Only");
  preset->SetString("Name", "Small");
  preset->SetString("Name.0407", "Klein");
  preset->SetString("Description", "For e-mail");
  preset->Release();
  section->Release();
  const char* path = file.Save();
  // The language id selects the key suffix: 0x0407 reads Name.0407 first. With 0x0409 there is no
  // such key, so the plain Name answers.
  setenv("VR_LANGID", "0x0407", 1);
  EXPECT_STREQ(WmvListPresets(path, "43").at(0).name, "Klein");
  EXPECT_STREQ(WmvPresetDescription(path, "43", 0), "For e-mail");  // no German text: the plain one
  setenv("VR_LANGID", "0x0409", 1);
  EXPECT_STREQ(WmvListPresets(path, "43").at(0).name, "Small");
  // The environment belongs to the whole process, so the setting must not remain for tests that
  // run later.
  unsetenv("VR_LANGID");
}
