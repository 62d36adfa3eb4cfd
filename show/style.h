// ClStyle: one style, as read from a style file, and what it does to the
// project it is bound to. It sets the aspect ratio, the background, an
// optional title page, and for every picture its length, the transition
// length, a motion that suits the picture, a transition, maybe a mask, a
// title preset and font that suit the title text, maybe a filter with its
// sound; it puts its music into the soundtrack and keeps the music as long
// as the show. Whatever a scene's lock bits keep, it leaves alone.
//
// A style is used from one thread at a time, like its project; it takes no
// lock. Each style draws from its own generator.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"
#include "core/time.h"
#include "show/change_listener.h"
#include "show/style_list.h"
#include "show/style_random.h"
#include "show/title_font.h"

class ClBitmap;
class ClProgress;
class ClProject;
class ClScene;
class CTAFStoreNode;

// Picture classes: the Caps of a motion must hold every class of the picture.
enum : int32_t {
  IMAGE_CAPS_TOP_LEFT = 0x1,
  IMAGE_CAPS_PORTRAIT = 0x1000,
  IMAGE_CAPS_LANDSCAPE = 0x2000,
};

// Title-text classes: the Caps of a title must hold every class of the text.
enum : int32_t {
  TEXT_CAPS_SHORT_LINE = 0x1,
  TEXT_CAPS_LONG_LINE = 0x2,
  TEXT_CAPS_ONE_LINE = 0x10,
  TEXT_CAPS_FEW_LINES = 0x20,
  TEXT_CAPS_SOME_LINES = 0x40,
  TEXT_CAPS_MANY_LINES = 0x80,
  TEXT_CAPS_HORIZONTAL = 0x1000,
  TEXT_CAPS_VERTICAL = 0x2000,
};

class ClStyle : public ClRefObject, public ClChangeListener {
 public:
  static constexpr int64_t kDefaultSceneLength = 135000000;  // 5 s
  static constexpr int64_t kDefaultSceneOverlap = 27000000;  // 1 s
  static constexpr int32_t kDefaultLightColor = 0xFFFFFF;

  ClStyle();
  ~ClStyle() override;
  ClStyle(const ClStyle&) = delete;
  ClStyle& operator=(const ClStyle&) = delete;

  // Binding (run by ClProject::SetStyle and ReleaseStyle).
  void BindProject(ClProject* project);
  void UnbindProject();
  ClProject* GetProject() const { return m_project; }

  // Style files.
  int LoadFile(const char* path, ClProgress* progress);
  int LoadAndApply(const char* path, ClProgress* progress);
  int LoadRef(CTAFStoreNode* node);
  void SaveRef(CTAFStoreNode* node);

  // Applying.
  void Apply(ClProgress* progress);
  void ApplyToProject(ClProgress* progress);
  void ClearLocks();
  uint32_t GetProvidedMask() const;
  void ApplyTitlePage();
  void ApplyToScene(ClScene* scene);
  void ApplyToNewScene(ClScene* scene);
  void InsertImageFile(const char* path, int index, ClProgress* progress);
  void InsertImageCopy(const char* path, int index, ClProgress* progress);
  void InsertImageResource(const ClBitmap* bitmap, int index, ClProgress* progress, int keepInMemory);
  void RecheckMotion(ClScene* scene);

  // Choices per scene; each does nothing for a null scene.
  void PickMotion(ClScene* scene);
  void PickTransition(ClScene* scene);
  void PickMask(ClScene* scene);
  void PickFilter(ClScene* scene);
  void PickTitle(ClScene* scene);
  void PickTitleFor(ClScene* scene, int textCaps);
  void PickSound(ClScene* scene, const char* soundPath);

  // Classes.
  int GetImageCaps(ClScene* scene);
  static int ClassifyArea(double x, double y);
  int ClassifyTitleText(ClScene* scene, const char* text);

  // Titles.
  void ChooseTitleColour(ClScene* scene, ClTitleFont& font);
  int GetTitleFont(ClScene* scene, ClTitleFont& font);
  void SetTitleFont(ClScene* scene, ClTitleFont font);
  void SetTitleText(ClScene* scene, const char* text);

  // Music and timing.
  void ApplySoundtrack(ClProgress* progress);
  void FitSoundtrack();
  int OnChange(int code, int param) override;
  int ApplyTiming(ClProgress* progress);
  int FitToDuration(ClTime target, ClProgress* progress);

  // The generator of the random picks; seeded from the clock at construction.
  void SeedRandom(uint32_t seed) { m_random.Seed(seed); }

  // The data read from the style file.
  const ClString& GetName() const { return m_name; }
  const ClString& GetPath() const { return m_path; }
  int GetAspectRatio() const { return m_aspectRatio; }
  ClTime GetSceneLength() const { return m_sceneLength; }
  ClTime GetSceneOverlap() const { return m_sceneOverlap; }
  double GetTitleDelay() const { return m_titleDelay; }
  const ClTitleFont& GetStyleFont() const { return m_titleFont; }
  int32_t GetDarkColor() const { return m_darkColor; }
  int32_t GetLightColor() const { return m_lightColor; }
  const ClString& GetTitlePageImage() const { return m_titlePageImage; }
  ClTime GetTitlePageLength() const { return m_titlePageLength; }
  const ClString& GetTitlePageTitle() const { return m_titlePageTitle; }
  const ClString& GetTitlePageMotion() const { return m_titlePageMotion; }
  const ClString& GetTitlePageTransition() const { return m_titlePageTransition; }
  const ClTitleFont& GetTitlePageFont() const { return m_titlePageFont; }
  const ClString& GetBackgroundImage() const { return m_backgroundImage; }
  int32_t GetBackgroundColor() const { return m_backgroundColor; }
  int GetAutoFit() const { return m_autoFit; }
  ClTime GetLastFittedDuration() const { return m_lastFittedDuration; }
  const ClString& GetMusicFile() const { return m_musicFile; }
  ClTime GetMusicIn() const { return m_musicIn; }
  ClTime GetMusicOut() const { return m_musicOut; }
  const ClString& GetLoopFile() const { return m_loopFile; }
  ClTime GetLoopIn() const { return m_loopIn; }
  ClTime GetLoopOut() const { return m_loopOut; }
  const ClStyleList& GetMotions() const { return m_motions; }
  const ClStyleList& GetTitles() const { return m_titles; }
  const ClStyleWeightedList& GetTransitions() const { return m_transitions; }
  const ClStyleWeightedList& GetMasks() const { return m_masks; }
  const ClStyleWeightedList& GetFilters() const { return m_filters; }
  const ClStyleWeightedList& GetSounds() const { return m_sounds; }

 private:
  // The style data as a new style has them.
  void ResetData();
  void LoadGeneral(CTAFStoreNode* general);
  void LoadTitlePage(CTAFStoreNode* root);
  void LoadAudio(CTAFStoreNode* root);
  void LoadBackground(CTAFStoreNode* root);
  void LoadLists(CTAFStoreNode* root);
  // 1 while bound to a project whose soundtrack is the style's to fill
  // with a loop.
  int ComputeAutoFit() const;
  bool LeavesSoundtrack() const;
  // A random start 0..n-1 for the walks over motions and titles.
  int RandomStart(int count);
  // The chance draw 0..99 of masks and filters: true when one is added.
  bool DrawChance(int chance);

  ClProject* m_project = nullptr;
  ClString m_name;
  ClString m_path;
  int32_t m_aspectRatio = 0;
  ClTime m_sceneLength{kDefaultSceneLength};
  ClTime m_sceneOverlap{kDefaultSceneOverlap};
  double m_titleDelay = 0.0;
  ClTitleFont m_titleFont;
  int32_t m_darkColor = 0;
  int32_t m_lightColor = kDefaultLightColor;
  ClString m_titlePageImage;
  ClTime m_titlePageLength;
  ClString m_titlePageTitle;
  ClString m_titlePageMotion;
  ClString m_titlePageTransition;
  ClTitleFont m_titlePageFont;
  ClString m_backgroundImage;
  int32_t m_backgroundColor = 0;
  int32_t m_autoFit = 0;
  ClTime m_lastFittedDuration;
  ClString m_musicFile;
  ClTime m_musicIn;
  ClTime m_musicOut;
  ClString m_loopFile;
  ClTime m_loopIn;
  ClTime m_loopOut;
  ClStyleList m_motions;
  ClStyleList m_titles;
  ClStyleWeightedList m_transitions;
  ClStyleWeightedList m_masks;
  ClStyleWeightedList m_filters;
  ClStyleWeightedList m_sounds;
  ClStyleRandom m_random;
};
