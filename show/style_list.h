// The preset lists of a style: entries that name a preset file below the
// list's folder, with the picture or text classes it suits (motions,
// titles) or a weight for random choice (transitions, masks, filters,
// sounds).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"

class CTAFStoreNode;

// Area bits of a title preset ("Area"), also the "MskTitlePos" of a mask.
enum : int32_t {
  TITLE_AREA_LEFT = 0x1,
  TITLE_AREA_RIGHT = 0x2,
  TITLE_AREA_TOP = 0x4,
  TITLE_AREA_BOTTOM = 0x8,
  TITLE_AREA_CENTER = 0x10,
  TITLE_AREA_NOMASK = 0x20,
};

class ClStyleEntry {
 public:
  ClStyleEntry() = default;
  virtual ~ClStyleEntry() = default;
  ClStyleEntry(const ClStyleEntry&) = delete;
  ClStyleEntry& operator=(const ClStyleEntry&) = delete;

  // 1 when the entry is usable (it has a "File"), 0 when it is dropped.
  virtual int Load(CTAFStoreNode* node, const char* rootDir);
  virtual int Save(CTAFStoreNode* node);

  const ClString& GetFile() const { return m_file; }
  void SetFile(const char* file) { m_file = file; }
  const ClString& GetSound() const { return m_sound; }
  void SetSound(const char* sound) { m_sound = sound; }

 protected:
  ClString m_file;
  ClString m_sound;
};

class ClStyleMotionEntry : public ClStyleEntry {
 public:
  // Caps when neither the entry nor its preset says: every class.
  static constexpr int32_t kAllCaps = -1;

  int Load(CTAFStoreNode* node, const char* rootDir) override;
  int Save(CTAFStoreNode* node) override;
  int32_t GetCaps() const { return m_caps; }
  void SetCaps(int32_t caps) { m_caps = caps; }

 protected:
  int32_t m_caps = 0;
};

class ClStyleTitleEntry : public ClStyleMotionEntry {
 public:
  int Load(CTAFStoreNode* node, const char* rootDir) override;
  int Save(CTAFStoreNode* node) override;
  int32_t GetArea() const { return m_area; }
  void SetArea(int32_t area) { m_area = area; }

 private:
  int32_t m_area = 0;
};

class ClStyleWeightedEntry : public ClStyleEntry {
 public:
  static constexpr int32_t kDefaultRating = 3;

  int Load(CTAFStoreNode* node, const char* rootDir) override;
  int Save(CTAFStoreNode* node) override;
  int32_t GetRating() const { return m_rating; }
  void SetRating(int32_t rating) { m_rating = rating; }

 private:
  int32_t m_rating = kDefaultRating;
};

class ClStyleList {
 public:
  using EntryMaker = std::unique_ptr<ClStyleEntry> (*)();

  explicit ClStyleList(EntryMaker maker) : m_maker(maker) {}
  virtual ~ClStyleList() = default;
  ClStyleList(const ClStyleList&) = delete;
  ClStyleList& operator=(const ClStyleList&) = delete;

  // Reads the section: its "RootDir" (ending in '\') and its entries in
  // index order. False, with an empty list, without a "RootDir".
  bool LoadSection(CTAFStoreNode* section);

  int GetCount() const { return static_cast<int>(m_entries.size()); }
  ClStyleEntry* GetAt(int index) const { return m_entries[static_cast<size_t>(index)].get(); }
  void Append(std::unique_ptr<ClStyleEntry> entry) { m_entries.push_back(std::move(entry)); }
  void Empty() { m_entries.clear(); }
  const ClString& GetRootDir() const { return m_rootDir; }
  void SetRootDir(const char* rootDir) { m_rootDir = rootDir; }
  // The path of an entry's preset: the folder with its alias expanded, then
  // the entry's file.
  ClString GetPresetPath(int index) const;

 private:
  EntryMaker m_maker;
  std::vector<std::unique_ptr<ClStyleEntry>> m_entries;
  ClString m_rootDir;
};

class ClStyleWeightedList : public ClStyleList {
 public:
  static constexpr int32_t kDefaultChance = 100;

  ClStyleWeightedList();

  // The section; 0 without a "RootDir" (Chance and the total keep their
  // values), else 1.
  int Load(CTAFStoreNode* section);
  // The entry for a draw of 0..32767, chosen in proportion to the ratings
  // (an entry rated 0 or less is never chosen); -1 when none can be.
  int Pick(int draw) const;

  int32_t GetChance() const { return m_chance; }
  void SetChance(int32_t chance) { m_chance = chance; }
  int32_t GetTotal() const { return m_total; }
  ClStyleWeightedEntry* GetEntry(int index) const { return static_cast<ClStyleWeightedEntry*>(GetAt(index)); }

 private:
  int32_t m_chance = kDefaultChance;
  int32_t m_total = 0;
};
