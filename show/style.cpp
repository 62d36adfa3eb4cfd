/*
 * Fills a style's data from a style file and ties the style to the project it acts on. LoadFile
 * clears the old data once the General section is found, then reads the file section by section,
 * so a missing section keeps its defaults. LoadAndApply goes on to apply the result, and
 * BindProject applies whatever data the style holds at that moment. SaveRef and LoadRef store and
 * reload only the path of the style file.
 */
#include "show/style.h"

#include <ctime>

#include "core/path_aliases.h"
#include "core/store/store_node.h"
#include "show/project.h"
#include "show/style_file.h"
#include "show/style_preset.h"

namespace {

constexpr char kDefaultFace[] = "Arial";
// Two names packed into one literal, each closed by a NUL; the literal's own terminator then ends
// the list.
constexpr char kAspectNames[] = "@4:3\0@16:9\0";

// These factories are handed to the two lists in the constructor, so the same list class can
// create motion entries or title entries.
std::unique_ptr<ClStyleEntry> MakeMotionEntry() { return std::make_unique<ClStyleMotionEntry>(); }
std::unique_ptr<ClStyleEntry> MakeTitleEntry() { return std::make_unique<ClStyleTitleEntry>(); }

// A list section of the root, or the list emptied when the root has none.
void LoadList(CTAFStoreNode* root, const char* name, ClStyleList& list) {
  CTAFNodeRef section(root->OpenChild(name));
  if (section) {
    (void)list.LoadSection(section.get());
  } else {
    list.Empty();
  }
}

void LoadWeightedList(CTAFStoreNode* root, const char* name, ClStyleWeightedList& list) {
  CTAFNodeRef section(root->OpenChild(name));
  if (section) {
    (void)list.Load(section.get());
  } else {
    list.Empty();
  }
}

// The default is in seconds, like the stored value, while the style's constants are in ticks.
ClTime ReadSeconds(CTAFStoreNode* node, const char* name, double def) { return ClTime(node->GetDouble(name, def)); }

}  // namespace

// A style follows the show only while it is bound to a project; styles are
// also built on workers (a sample loads on one), where a registering
// constructor would let a post on another thread reach a half-built style.
ClStyle::ClStyle() : ClChangeListener(StartsLater{}), m_motions(MakeMotionEntry), m_titles(MakeTitleEntry) {
  m_titleFont.SetFace(kDefaultFace);
  m_random.Seed(static_cast<uint32_t>(std::time(nullptr)));
}

ClStyle::~ClStyle() {
  if (m_project) m_project->ReleaseStyle();
  StopListening();
}

void ClStyle::BindProject(ClProject* project) {
  // The new reference is taken before the old one is dropped, so binding the same project again
  // cannot destroy it in between.
  if (project) project->AddRef();
  if (m_project) m_project->Release();
  m_project = project;
  if (project) {
    StartListening();
  } else {
    StopListening();
  }
  // Also reached with a null project, after the listening has stopped.
  Apply(nullptr);
}

void ClStyle::UnbindProject() {
  StopListening();
  ClProject* project = m_project;
  // The member is cleared before Release, which may destroy the project, so nothing run from there
  // finds the old pointer in this style.
  m_project = nullptr;
  if (project) project->Release();
}

// The name, the path, the project binding and the random generator are left as they are.
void ClStyle::ResetData() {
  m_aspectRatio = 0;
  m_sceneLength = ClTime(kDefaultSceneLength);
  m_sceneOverlap = ClTime(kDefaultSceneOverlap);
  m_titleDelay = 0.0;
  m_titleFont = ClTitleFont();
  m_titleFont.SetFace(kDefaultFace);
  m_darkColor = 0;
  m_lightColor = kDefaultLightColor;
  m_titlePageImage = "";
  m_titlePageLength = ClTime();
  m_titlePageTitle = "";
  m_titlePageMotion = "";
  m_titlePageTransition = "";
  m_titlePageFont = ClTitleFont();
  m_backgroundImage = "";
  m_backgroundColor = 0;
  m_autoFit = 0;
  m_lastFittedDuration = ClTime();
  m_musicFile = "";
  m_musicIn = m_musicOut = ClTime();
  m_loopFile = "";
  m_loopIn = m_loopOut = ClTime();
  m_motions.Empty();
  m_titles.Empty();
  for (ClStyleWeightedList* list : {&m_transitions, &m_masks, &m_filters, &m_sounds}) {
    list->Empty();
    list->SetChance(ClStyleWeightedList::kDefaultChance);
  }
}

// Returns 0 for a null path, a file that does not open or one without a General section; the data
// that ResetData covers is then still the previous style's.
int ClStyle::LoadFile(const char* path, ClProgress* progress) {
  (void)progress;
  if (!path) return 0;
  ClStyleFile file;
  if (!file.Open(ResolveStylePath(path), 1)) return 0;
  m_name = "";
  file.GetName(m_name);
  CTAFStoreNode* root = file.GetRoot();
  {
    CTAFNodeRef general(root->OpenChild("General"));
    if (!general) return 0;
    // Nothing of the previous style survives what this file lacks.
    ResetData();
    LoadGeneral(general.get());
  }
  LoadTitlePage(root);
  LoadAudio(root);
  // Computed after LoadAudio, so that the loop file just read is already in place.
  m_autoFit = ComputeAutoFit();
  m_lastFittedDuration = ClTime();
  LoadBackground(root);
  LoadLists(root);
  // Stores the path as given, not the resolved one, and only on success, so a failed load keeps
  // the previous path.
  m_path = path;
  return 1;
}

void ClStyle::LoadGeneral(CTAFStoreNode* general) {
  // The tick constant becomes seconds for the default: 135000000 / 27000000 gives 5.0.
  m_sceneLength =
      ReadSeconds(general, "SceneLength", static_cast<double>(kDefaultSceneLength) / ClTime::kTicksPerSecond);
  m_sceneOverlap =
      ReadSeconds(general, "SceneOverlap", static_cast<double>(kDefaultSceneOverlap) / ClTime::kTicksPerSecond);
  m_titleDelay = general->GetDouble("TitleDelay", 0.0);
  m_aspectRatio = general->GetEnum("AspectRatio", kAspectNames, 0);
  // A bound project gets the aspect ratio during the load itself, even if Apply is never called
  // afterwards.
  if (m_project) m_project->SetAspectRatio(m_aspectRatio);
  CTAFNodeRef font(general->OpenChild("FontInfo"));
  if (font) {
    (void)m_titleFont.Load(font.get());
    // The font must be loaded first, because its colour is the default for both of these. Without
    // a FontInfo node they keep the values from ResetData.
    m_darkColor = static_cast<int32_t>(font->GetDword("DarkColor", static_cast<DWORD>(m_titleFont.GetColor())));
    m_lightColor = static_cast<int32_t>(font->GetDword("LightColor", static_cast<DWORD>(m_titleFont.GetColor())));
  }
}

void ClStyle::LoadTitlePage(CTAFStoreNode* root) {
  CTAFNodeRef page(root->OpenChild("TitlePage"));
  // The image decides whether there is a title page: without it the rest of the section is not
  // read and the fields stay blank.
  if (!page || !m_titlePageImage.ReadValue(page.get(), "Image")) return;
  m_titlePageTitle.ReadValue(page.get(), "Title");
  m_titlePageMotion.ReadValue(page.get(), "Motion");
  m_titlePageTransition.ReadValue(page.get(), "Transition");
  m_titlePageLength = ReadSeconds(page.get(), "Length", 0.0);
  CTAFNodeRef font(page->OpenChild("FontInfo"));
  if (font) (void)m_titlePageFont.Load(font.get());
}

void ClStyle::LoadAudio(CTAFStoreNode* root) {
  CTAFNodeRef audio(root->OpenChild("Audio"));
  if (!audio) return;
  m_musicFile.ReadValue(audio.get(), "File");
  m_loopFile.ReadValue(audio.get(), "Loop");
  m_musicIn = ReadSeconds(audio.get(), "In", 0.0);
  m_musicOut = ReadSeconds(audio.get(), "Out", 0.0);
  m_loopIn = ReadSeconds(audio.get(), "LoopIn", 0.0);
  m_loopOut = ReadSeconds(audio.get(), "LoopOut", 0.0);
}

void ClStyle::LoadBackground(CTAFStoreNode* root) {
  CTAFNodeRef background(root->OpenChild("Background"));
  if (!background) return;
  m_backgroundImage.ReadValue(background.get(), "Image");
  m_backgroundColor = static_cast<int32_t>(background->GetDword("Color", 0));
}

// The helpers drop the result of each list load, so a list that fails to load does not make
// LoadFile fail.
void ClStyle::LoadLists(CTAFStoreNode* root) {
  LoadList(root, "Motions", m_motions);
  LoadWeightedList(root, "Transitions", m_transitions);
  LoadList(root, "Titles", m_titles);
  LoadWeightedList(root, "Masks", m_masks);
  LoadWeightedList(root, "Filters", m_filters);
  LoadWeightedList(root, "Sounds", m_sounds);
}

int ClStyle::LoadAndApply(const char* path, ClProgress* progress) {
  if (!LoadFile(path, progress)) return 0;
  Apply(progress);
  return 1;
}

// Loads without applying; the caller has to call Apply if a bound project should follow.
int ClStyle::LoadRef(CTAFStoreNode* node) {
  if (!node) return 0;
  ClString path;
  if (!path.ReadValue(node, "Style") || path.IsEmpty()) return 0;
  return LoadFile(path, nullptr);
}

void ClStyle::SaveRef(CTAFStoreNode* node) {
  // LoadRef reads this key back and passes it to LoadFile, which resolves the path.
  if (node) node->SetString("Style", EncodePath(m_path));
}
