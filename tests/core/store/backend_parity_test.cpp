// The same random changes to a tree of nodes made on a container and on an
// XML document give the same results and the same tree: key paths, copies
// and moves (with their guard against a destination inside the source),
// deletions and renames.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "store_test_util.h"

using namespace storetest;

namespace {

// Values and children of a node, each sorted by name (the container sorts
// its items, the XML form keeps the order they were made in).
std::string Dump(CTAFStoreNode* node) {
  char name[kStoreNameBufferSize];
  std::map<std::string, std::string> values, children;
  for (DWORD i = 0; node->GetValueName(i, name, sizeof(name)); ++i) {
    char text[64] = {};
    node->GetString(name, text, sizeof(text), nullptr);
    values[name] = text;
  }
  for (DWORD i = 0; node->GetChildName(i, name, sizeof(name)); ++i) {
    CTAFNodeRef child(node->OpenChildAt(i));
    children[name] += child ? Dump(child.get()) : "?";
  }
  std::string out;
  for (const auto& [key, text] : values) out += key + "=" + text + ";";
  for (const auto& [key, dump] : children) out += key + "{" + dump + "}";
  return out;
}

class BackendParityTest : public ::testing::Test {
 protected:
  std::string RandomPath() {
    static const char* const kParts[] = {"A", "B", "C", "D"};
    std::string path;
    for (unsigned depth = 1 + random() % 3; depth > 0; --depth) {
      if (!path.empty()) path += '\\';
      path += kParts[random() % 4];
    }
    return path;
  }
  void Reopen() {
    container.reset();
    file.reset();
    file = OpenContainer(folder.File("tree.taf"), CTAFContainerFile::kModeWrite);
    ASSERT_TRUE(file);
    container.reset(ContainerRoot(file.get(), 0));
  }

  TempFolder folder;
  std::mt19937 random{1234};
  CTAFContainerFilePtr file;
  CTAFNodeRef container;
  CTAFNodeRef xml;
};

TEST_F(BackendParityTest, RandomTreeChangesGiveTheSameTree) {
  file = OpenContainer(folder.File("tree.taf"), CTAFContainerFile::kModeNew);
  container.reset(ContainerRoot(file.get(), 0));
  CTAFXmlStore* store = new CTAFXmlStore(1);
  ASSERT_TRUE(store->New("Root", 0));
  xml.reset(store);

  for (int step = 0; step < 1500; ++step) {
    const std::string path = RandomPath(), other = RandomPath();
    const std::string text = "t" + std::to_string(step);
    const char* value = random() % 2 ? "v" : "w";
    const unsigned operation = random() % 6;
    BOOL results[2] = {};
    CTAFStoreNode* roots[2] = {container.get(), xml.get()};
    // Copies and moves go to new places only: onto an existing node the XML
    // form adds children of the same name beside the old ones.
    const bool otherExists = CTAFNodeRef(container->OpenKey(other.c_str())).get() != nullptr;
    for (int b = 0; b < 2; ++b) {
      CTAFStoreNode* root = roots[b];
      switch (operation) {
        case 0: {
          CTAFNodeRef node(root->CreateKey(path.c_str()));
          results[b] = node && node->SetString(value, text.c_str());
          break;
        }
        case 1:
          results[b] = root->DeleteKey(path.c_str());
          break;
        case 2: {
          CTAFNodeRef node(root->OpenKey(path.c_str()));
          // Onto a taken name the container refuses, the XML form replaces.
          const char* newName = value[0] == 'v' ? "w" : "v";
          results[b] = node && !node->ValueExists(newName) && node->RenameValue(value, newName);
          break;
        }
        case 3:
          results[b] = !otherExists && root->CopyKey(path.c_str(), other.c_str(), nullptr, 1);
          break;
        case 4:
          results[b] = !otherExists && root->MoveKey(path.c_str(), other.c_str(), root, 1);
          break;
        case 5: {
          CTAFNodeRef node(root->OpenKey(path.c_str()));
          results[b] = node && node->DeleteValue(value);
          break;
        }
      }
    }
    ASSERT_EQ(results[0], results[1]) << "step " << step << ", operation " << operation << " on " << path << ", "
                                      << other;
    ASSERT_EQ(Dump(container.get()), Dump(xml.get()))
        << "step " << step << ", operation " << operation << " on " << path << ", " << other;
    if (step % 101 == 100) {
      Reopen();
      ASSERT_EQ(Dump(container.get()), Dump(xml.get())) << "reopened at step " << step;
    }
  }
}

}  // namespace
