// Opening a project-sized value-store document and reading every value, as
// a binary container and as XML.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/store/store_file.h"
#include "core/store/typed_values.h"

namespace {

// Times how long a store document of 200 generated scenes takes to open and read back in full,
// once per file format. WriteDocument fills the file through WriteScene before the timing starts
// and hands back its path. Each timed pass then opens that path afresh and gives the root node to
// ReadAll, which walks the tree recursively with one shared buffer. Both formats run through the
// same code with the same values, so the two results can be compared directly.
constexpr int kScenes = 200;

// A scene-like node: times, flags, a picture reference, camera keys and a
// few effect children.
void WriteScene(CTAFStoreNode* scene, int index) {
  char text[64];
  scene->SetDword("hkID", 0x5343454E);
  // The factor cycles through 3 to 7, so scene 7 gets 3 + 2 = 5 times 27000000, which is
  // 135000000.
  scene->SetQword("Length", 27000000ull * (3 + index % 5));
  scene->SetQword("Overlap", 13500000ull);
  scene->SetDword("Flags", DWORD(index * 7));
  WriteDoubleValue(scene, "Zoom", 1.0 + index * 0.01);
  WriteVector2Value(scene, "HotSpot", 0.5, 0.25 + index * 0.001);
  std::snprintf(text, sizeof(text), "C:\\Pictures\\Holiday\\IMG_%04d.JPG", index);
  scene->SetString("Caption", "A day at the sea");
  CTAFNodeRef image(scene->OpenOrCreateChild("ResImage"));
  image->SetString("FileName", text);
  image->SetDword("Width", 3000);
  image->SetDword("Height", 2000);
  uint8_t enhance[96];
  // The product is cut to its low byte, so the block differs between scenes: in scene 3 the last
  // byte is 95 * 3 = 285, stored as 29.
  for (size_t i = 0; i < sizeof(enhance); ++i) enhance[i] = uint8_t(i * index);
  image->SetBinary("Enhance", enhance, sizeof(enhance));
  CTAFNodeRef camera(scene->OpenOrCreateChild("Camera"));
  for (int key = 0; key < 4; ++key) {
    std::snprintf(text, sizeof(text), "Key%d", key);
    CTAFNodeRef node(camera->OpenOrCreateChild(text));
    WriteDoubleValue(node.get(), "Time", key / 3.0);
    WriteVector3Value(node.get(), "Position", 0.1 * key, 0.2 * key, 1.0 + key);
  }
  CTAFNodeRef effect(scene->OpenOrCreateChild("Effect"));
  effect->SetString("Name", "Fade");
  effect->SetDword("Duration", 1000);
}

std::string WriteDocument(DWORD kind) {
  const char* base = getenv("TMPDIR");
  const std::string path =
      std::string(base && *base ? base : "/tmp") + "/store_bench" + (kind == kStoreTagTAF ? ".taf" : ".xml");
  CTAFStoreFile file;
  // An empty path is how the caller learns that the document could not be created.
  if (!file.Create(path.c_str(), kind, 1, "Project")) return std::string();
  CTAFNodeRef scenes(file.GetRoot()->OpenOrCreateChild("Scenes"));
  for (int i = 0; i < kScenes; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "Scene%03d", i);
    CTAFNodeRef scene(scenes->AddChild(name));
    WriteScene(scene.get(), i);
  }
  // Drops the last node reference held here before the file closes; otherwise it would live on
  // until the function returns.
  scenes.reset();
  file.Close();
  return path;
}

// Reads every value of a node and its children by their reported type.
size_t ReadAll(CTAFStoreNode* node, std::vector<uint8_t>& buffer) {
  size_t bytes = 0;
  char name[kStoreNameBufferSize];
  for (DWORD i = 0; node->GetValueName(i, name, sizeof(name)); ++i) {
    const int size = node->GetValueSize(name);
    // The buffer only grows and is shared by the whole recursion, so after the largest value has
    // been met no further allocation is needed. Its data pointer is fetched again below because a
    // resize may move it.
    if (size > int(buffer.size())) buffer.resize(size_t(size));
    const int read = node->GetValue(node->GetValueType(name), name, buffer.data(), DWORD(buffer.size()), nullptr);
    if (read > 0) bytes += size_t(read);
  }
  for (DWORD i = 0;; ++i) {
    // Children are opened by position until an index yields none, and each reference is dropped
    // before the next child is opened.
    CTAFNodeRef child(node->OpenChildAt(i));
    if (!child) break;
    bytes += ReadAll(child.get(), buffer);
  }
  return bytes;
}

void OpenAndReadEverything(benchmark::State& state, DWORD kind) {
  const std::string path = WriteDocument(kind);
  if (path.empty()) {
    state.SkipWithError("cannot write the document");
    return;
  }
  std::vector<uint8_t> buffer(256);
  for (auto _ : state) {
    // Constructed inside the loop so that opening the document counts towards the time and no file
    // object carries over from one pass to the next.
    CTAFStoreFile file(path.c_str(), 1, "Project");
    benchmark::DoNotOptimize(ReadAll(file.GetRoot(), buffer));
  }
  state.counters["file_bytes"] = double(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}

void BM_StoreContainerOpenAndRead(benchmark::State& state) { OpenAndReadEverything(state, kStoreTagTAF); }
void BM_StoreXmlOpenAndRead(benchmark::State& state) { OpenAndReadEverything(state, kStoreTagXML); }

BENCHMARK(BM_StoreContainerOpenAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreXmlOpenAndRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
