// Damaged container files (cut short, bits flipped) are read, changed and
// closed without a crash or an access outside memory; run under the
// sanitizers this is the check.
#include <gtest/gtest.h>

#include <random>

#include "core/store/store_file.h"
#include "store_test_util.h"
#include "support/file_contents.h"

using namespace storetest;

namespace {

// Fills a container with several value types and two levels of children, so that damage can hit
// many kinds of entry. The "Bytes" values are 0, 7, 14 and 21 bytes long, which includes the empty
// case. The file is complete once the nodes and the file object are destroyed at the end.
void WriteSample(const std::string& path) {
  CTAFContainerFilePtr file = OpenContainer(path, CTAFContainerFile::kModeNew);
  CTAFNodeRef root(ContainerRoot(file.get(), 0));
  root->SetString("Title", "Damaged but readable");
  root->SetWString("Wide", u"wide text");
  root->SetDouble("Length", 42.5);
  const char payload[] = "payload payload payload payload payload";
  root->SetCompressed("Packed", payload, sizeof(payload));
  for (int i = 0; i < 4; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "Child%d", i);
    CTAFNodeRef child(root->CreateKey(name));
    child->SetDword("Index", DWORD(i));
    child->SetBinary("Bytes", payload, DWORD(i * 7));
    CTAFNodeRef grandchild(child->OpenOrCreateChild("#00000012"));
    grandchild->SetQword("Q", 1ull << (i * 8));
  }
}

// Reads everything a reader could ask for.
void Walk(CTAFStoreNode* node, int depth) {
  // A damaged directory may name one of its own ancestors as a child, so the depth is limited; the
  // limit of 1000 below does the same for damaged item counts.
  if (depth > 16) return;
  char name[kStoreNameBufferSize];
  std::vector<uint8_t> buffer(4096);
  for (DWORD i = 0; node->GetValueName(i, name, sizeof(name)) && i < 1000; ++i) {
    const DWORD type = node->GetValueType(name);
    node->GetValueSize(name);
    // The results do not matter here, only that the calls stay inside the buffer. The small sizes
    // below also exercise texts that do not fit.
    node->GetValue(type, name, buffer.data(), DWORD(buffer.size()), nullptr);
    node->GetString(name, reinterpret_cast<char*>(buffer.data()), 7, "default");
    node->GetWString(name, reinterpret_cast<char16_t*>(buffer.data()), 9, u"d");
    node->GetCompressed(name, buffer.data(), DWORD(buffer.size()), nullptr);
    node->GetDword(name, 0);
  }
  for (DWORD i = 0; node->GetChildName(i, name, sizeof(name)) && i < 1000; ++i) {
    CTAFNodeRef child(node->OpenChild(name));
    if (child) Walk(child.get(), depth + 1);
  }
}

// Changes a writable document a little, so that closing it writes.
void Change(CTAFStoreNode* root) {
  // Results are ignored because damage may make any of these changes fail. Together they lengthen
  // a value, add and rename items and delete a subtree.
  root->SetString("Title", "A longer title that needs a new block");
  root->SetDword("Added", 1);
  root->DeleteChild("Child1");
  CTAFNodeRef child(root->CreateKey("Child2\\New"));
  if (child) child->SetBinary("B", "abc", 3);
  root->RenameValue("Length", "Duration");
}

void ReadDamaged(const std::string& path, bool change) {
  {
    // The second argument 1 opens read-only. The block closes this file before the path is opened
    // for writing below.
    CTAFStoreFile file(path.c_str(), 1, nullptr);
    if (file.GetRoot()) Walk(file.GetRoot(), 0);
  }
  if (!change) return;
  CTAFStoreFile file(path.c_str(), 0, nullptr);
  if (!file.GetRoot()) return;
  Change(file.GetRoot());
  Walk(file.GetRoot(), 0);
  file.Close();
  // Reading once more covers what the close wrote from a damaged starting point.
  CTAFStoreFile again(path.c_str(), 1, nullptr);
  if (again.GetRoot()) Walk(again.GetRoot(), 0);
}

TEST(ContainerDamageTest, TruncatedFiles) {
  TempFolder folder;
  const std::string sample = folder.File("sample.taf"), damaged = folder.File("damaged.taf");
  WriteSample(sample);
  const Bytes bytes = vrtest::ReadFileBytes(sample);
  // Without this check a sample that failed to be written would leave the loop below nothing to
  // do, and the test would pass.
  ASSERT_GT(bytes.size(), 500u);
  for (size_t length = 0; length < bytes.size(); ++length) {
    WriteBytes(damaged, Bytes(bytes.begin(), bytes.begin() + long(length)));
    ReadDamaged(damaged, length % 32 == 0);
  }
}

TEST(ContainerDamageTest, FlippedBits) {
  TempFolder folder;
  const std::string sample = folder.File("sample.taf"), damaged = folder.File("damaged.taf");
  WriteSample(sample);
  const Bytes bytes = vrtest::ReadFileBytes(sample);
  // The fixed seed and the plain use of the generator's output repeat the same damage on each run,
  // so a failing round can be reproduced.
  std::mt19937 random(20260101);
  for (int round = 0; round < 1500; ++round) {
    // Damage starts from the intact bytes in each round and does not add up.
    Bytes copy = bytes;
    const int flips = 1 + int(random() % 4);
    for (int i = 0; i < flips; ++i) {
      // Damage lands more often in the header, the table and the root directory.
      const size_t limit = random() % 2 ? std::min<size_t>(copy.size(), 300) : copy.size();
      const size_t at = random() % limit;
      if (random() % 4 == 0)
        copy[at] = uint8_t(random());
      else
        copy[at] ^= uint8_t(1u << (random() % 8));
    }
    WriteBytes(damaged, copy);
    ReadDamaged(damaged, round % 5 == 0);
  }
}

}  // namespace
