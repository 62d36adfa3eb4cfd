// Random changes to a container's root, checked after each step against a
// plain model of what the node must hold, with the file closed and opened
// again now and then: sorted names, unnamed items after them, renames, and
// the directory block's bookkeeping through growth and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store_test_util.h"

using namespace storetest;

namespace {

using Items = std::vector<std::pair<std::string, std::string>>;  // name and text, in the node's order

struct Model {
  std::map<std::string, std::string> named;  // sorted by byte order, as the file keeps them
  Items unnamed;                             // "#%08x" names in the order they were added

  static std::string Canonical(const std::string& name) {
    DWORD number;
    if (!ParseItemNumberName(name.c_str(), number)) return name;
    char text[16];
    std::snprintf(text, sizeof(text), "#%08x", unsigned(number));
    return text;
  }
  std::string* Find(const std::string& key) {
    if (key[0] != '#') {
      auto it = named.find(key);
      return it == named.end() ? nullptr : &it->second;
    }
    for (auto& [name, value] : unnamed)
      if (name == key) return &value;
    return nullptr;
  }
  void Erase(const std::string& key) {
    if (key[0] != '#') {
      named.erase(key);
      return;
    }
    for (auto it = unnamed.begin(); it != unnamed.end(); ++it)
      if (it->first == key) {
        unnamed.erase(it);
        return;
      }
  }
  void Add(const std::string& key, const std::string& value) {
    if (key[0] == '#')
      unnamed.emplace_back(key, value);
    else
      named[key] = value;
  }
  Items InOrder() const {
    Items items(named.begin(), named.end());
    items.insert(items.end(), unnamed.begin(), unnamed.end());
    return items;
  }
};

Items ReadItems(CTAFStoreNode* node) {
  Items items;
  char name[kStoreNameBufferSize];
  for (DWORD i = 0; node->GetValueName(i, name, sizeof(name)); ++i) {
    std::vector<char> text(size_t(std::max(node->GetValueSize(name), 1)));
    node->GetString(name, text.data(), DWORD(text.size()), "");
    items.emplace_back(name, text.data());
  }
  return items;
}

TEST(ContainerModelTest, RandomChangesMatchAPlainModel) {
  TempFolder folder;
  const std::string path = folder.File("model.taf");
  const char* pool[] = {"a",
                        "b",
                        "ab",
                        "Zed",
                        "x y",
                        "\xc3\xa9t\xc3\xa9",
                        "#10",
                        "#00000011",
                        "#1f",
                        "#3",
                        "name with a longer text",
                        "c",
                        "d",
                        "e",
                        "f",
                        "g",
                        "h",
                        "i"};
  std::mt19937 random(4711);
  Model model;
  CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
  CTAFNodeRef root(ContainerRoot(file.get(), 0));
  for (int step = 0; step < 3000; ++step) {
    const std::string name = pool[random() % std::size(pool)];
    const std::string key = Model::Canonical(name);
    switch (random() % 4) {
      case 0:
      case 1: {
        const std::string value(random() % 300, char('a' + step % 26));
        ASSERT_TRUE(root->SetString(name.c_str(), value.c_str())) << step;
        if (std::string* existing = model.Find(key))
          *existing = value;
        else
          model.Add(key, value);
        break;
      }
      case 2:
        ASSERT_EQ(root->DeleteValue(name.c_str()), model.Find(key) != nullptr) << step;
        model.Erase(key);
        break;
      case 3: {
        const std::string newName = pool[random() % std::size(pool)];
        const std::string newKey = Model::Canonical(newName);
        // An unnamed item renamed to a name keeps its number, which "#hex"
        // then still finds; the model leaves numbers of named items out.
        if (key[0] == '#' && newKey[0] != '#') break;
        const bool possible = model.Find(key) && !model.Find(newKey);
        ASSERT_EQ(root->RenameValue(name.c_str(), newName.c_str()), possible) << step << " " << name << "->" << newName;
        if (possible) {
          const std::string value = *model.Find(key);
          model.Erase(key);
          model.Add(newKey, value);
        }
        break;
      }
    }
    ASSERT_EQ(ReadItems(root.get()), model.InOrder()) << step;
    if (step % 97 == 96) {
      root.reset();
      file.reset();
      file = OpenContainer(path, CTAFContainerFile::kModeWrite);
      ASSERT_TRUE(file);
      root.reset(ContainerRoot(file.get(), 0));
      ASSERT_EQ(ReadItems(root.get()), model.InOrder()) << "reopened at " << step;
    }
  }
}

}  // namespace
