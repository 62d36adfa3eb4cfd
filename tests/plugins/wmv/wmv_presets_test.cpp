#include "plugins/wmv/wmv_presets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "plugins/wmv/wmv_test_support.h"

namespace {

// A settings document may hold presets of one node name: the list and the
// loaded table give each its own index, the one an export uses.
TEST(WmvPresets, PresetsOfOneNodeNameKeepTheirOwnProfile) {
  struct Preset {
    const char* node;
    const char* name;
    std::u16string profile;
  };
  const Preset presets[] = {{"Preset", "Small", u"video width=320\n"},
                            {"Other", "", u"video width=480\n"},
                            {"Preset", "Large", u"video width=1280\n"}};
  const std::string path = wmvtest::TempFolder("repeated_names.wpp");
  {
    CTAFStoreFile file;
    ASSERT_TRUE(file.Create(path.c_str(), kStoreTagXML, TRUE, "Presets"));
    CTAFNodeRef section(file.GetRoot()->OpenOrCreateChild("169"));
    for (const Preset& p : presets) {
      CTAFNodeRef preset(section->AddChild(p.node));
      ASSERT_TRUE(preset);
      preset->SetString("Name", p.name);
      preset->SetString("Description", p.name);
      preset->SetBinary("ProfileData", p.profile.data(), static_cast<DWORD>(p.profile.size() * 2));
    }
    ASSERT_TRUE(file.Close());
  }

  WmvPreset* table[kWmvMaxPresets] = {};
  ASSERT_TRUE(WmvLoadPresets(path.c_str(), "169", table));
  const std::vector<WmvPresetItem> items = WmvListPresets(path.c_str(), "169");
  ASSERT_EQ(items.size(), 2u);  // the preset without a name is not listed
  for (const WmvPresetItem& item : items) {
    SCOPED_TRACE(static_cast<const char*>(item.name));
    ASSERT_GE(item.index, 0);
    ASSERT_LT(item.index, kWmvMaxPresets);
    const Preset& expected = presets[item.index];
    EXPECT_STREQ(item.name, expected.name);
    EXPECT_STREQ(WmvPresetDescription(path.c_str(), "169", item.index), expected.name);
    ASSERT_NE(table[item.index], nullptr);
    EXPECT_EQ(std::u16string(table[item.index]->GetProfileText()), expected.profile);
  }
  // Every preset has the slot of its position, listed or not.
  for (size_t i = 0; i < std::size(presets); ++i) {
    ASSERT_NE(table[i], nullptr) << i;
    EXPECT_EQ(std::u16string(table[i]->GetProfileText()), presets[i].profile) << i;
  }
  WmvFreePresets(table);
  std::remove(path.c_str());
}

}  // namespace
