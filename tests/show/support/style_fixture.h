// What the style tests share: style documents written in either stored
// form, motion and other presets on disk, and a title mask that says which
// title areas it leaves free.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/store/store_file.h"
#include "core/store/store_node.h"
#include "show/scene_part.h"
#include "show/style.h"
#include "show/style_file.h"
#include "show/support/show_fixture.h"

namespace testshow {

// Writes a style document: the guard (unless 0), "Info" (unless asked not
// to) and whatever the builder adds to the root.
inline bool WriteStyle(const std::string& path, DWORD kind, const std::function<void(CTAFStoreNode*)>& build,
                       DWORD guard = 1, bool withInfo = true) {
  std::remove(path.c_str());
  CTAFStoreFile file;
  if (!file.Create(path.c_str(), kind, 1, ClStyleFile::kRootName)) return false;
  CTAFStoreNode* root = file.GetRoot();
  if (guard) root->SetDword(ClStyleFile::kGuardName, guard);
  if (withInfo) {
    CTAFNodeRef info(root->OpenOrCreateChild("Info"));
    info->SetString("Name", "Seaside");
    info->SetString("Description", "Slow pans by the sea");
  }
  if (build) build(root);
  return file.Close() != 0;
}

// Seeds spread over the generator's range: consecutive small seeds give
// nearly the same first draws.
inline uint32_t SpreadSeed(uint32_t i) { return i * 2654435761u; }

// A child of a node for one scope.
inline CTAFNodeRef Child(CTAFStoreNode* node, const char* name) { return CTAFNodeRef(node->CreateKey(name)); }

inline void WriteText(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// A motion preset whose single scale key tells which motion a scene got.
inline void WriteMotion(const std::string& path, const char* name, DWORD caps, double scale) {
  char text[512];
  std::snprintf(text, sizeof(text),
                "<ScKF hkID=\"0\" Name=\"%s\" Caps=\"%lu\"><KFScale Type=\"Linear\"><Key0 Time=\"0\" "
                "Value=\"%g\"/></KFScale></ScKF>",
                name, static_cast<unsigned long>(caps), scale);
  WriteText(path, text);
}

// The title-mask kind: it draws nothing and keeps its "MskTitlePos".
class TitleMask : public ClSceneEffect {
 public:
  int Load(CTAFStoreNode* node) override {
    if (!node) return 0;
    m_area = static_cast<int>(node->GetDword("MskTitlePos", 0));
    return 1;
  }
  void Save(CTAFStoreNode* node) override { node->SetDword("MskTitlePos", static_cast<DWORD>(m_area)); }
  int Attach(ClScene*) override { return 1; }
  int IsReady() override { return 1; }
  void RenderPicture(const RenderArgs&) override {}
  int GetTypeId() override { return EFFECT_ID_TITLE_MASK; }
  int GetTitleArea() override { return m_area; }

  static void Register() {
    RegisterSceneEffect(EFFECT_ID_TITLE_MASK, [](ClResourceManager*) -> ClSceneEffect* { return new TitleMask; });
  }

 private:
  int m_area = 0;
};

// A title that keeps its text, font and timing, and takes its name and
// "Caps" from the preset it is loaded from.
class PlainTitle : public ClSceneTitle {
 public:
  int Load(CTAFStoreNode* node) override {
    if (!node) return 0;
    m_name.ReadValue(node, "Name");
    m_caps = static_cast<int>(node->GetDword("Caps", 0));
    return 1;
  }
  void Save(CTAFStoreNode* node) override { node->SetString("Name", m_name); }
  int Attach(ClScene*) override { return 1; }
  int IsReady() override { return 1; }
  void RenderPicture(const RenderArgs&) override {}
  int GetTypeId() override { return EFFECT_ID_TITLE_TIMING; }
  void GetName(ClString& name) override { name = m_name; }
  void SetTiming(double timing) override { m_timing = timing; }
  void SetText(const char* text) override { m_text = text; }
  const char* GetText() override { return m_text; }
  void SetFont(const ClTitleFont& font) override { m_font = font; }
  void GetFont(ClTitleFont& font) override { font = m_font; }
  int GetCaps() override { return m_caps; }
  void SetOwnerScene(ClScene*) override {}
  double GetTiming() const { return m_timing; }

  static void Register() {
    RegisterSceneEffect(EFFECT_ID_TITLE_TIMING, [](ClResourceManager*) -> ClSceneEffect* { return new PlainTitle; });
  }

 private:
  ClString m_name;
  ClString m_text;
  ClTitleFont m_font;
  int m_caps = 0;
  double m_timing = 0.0;
};

}  // namespace testshow
