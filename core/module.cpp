/*
 * Ties the program's start, end, boxes and resource access to one module object, found through an
 * atomic pointer. Constructing the object claims that pointer and installs the error reporters;
 * Initialize then prepares the controls, starts the registered libraries and the relay, and the
 * destructor undoes this. Static members look the object up at each use and have a fallback, so
 * errors can be shown before it exists. Instance and string lookups pass through to
 * ClModuleInstance.
 */
#include "core/module.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>

#include "core/exception.h"
#include "core/message_box.h"
#include "core/module_instance.h"
#include "core/path_aliases.h"
#include "core/registry_access.h"
#include "core/string.h"
#include "core/ui_thread_relay.h"
#include "platform/dib.h"
#include "platform/resources.h"
#include "platform/win/message_box.h"
#include "platform/win/ui_resources.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "ui/classlib/loop_exception.h"
#include "ui/tui/tui_entry_points.h"

namespace {

std::atomic<ClModule*> g_moduleObject{nullptr};
char g_logPath[MAX_PATH] = "";
const TUIDIALOGINFO kDefaultDialogInfo{12, 0x7F7F, 4};

struct LibraryStart {
  void (*start)();
  void (*end)();
};

// Libraries register during static initialisation, and a module object that
// is itself static may end them during static destruction: the list is plain
// storage that needs no construction, destruction or heap (a plug-in that is
// unloaded and loaded again leaves nothing behind).
constexpr int kMaxLibraryStarts = 8;
LibraryStart g_libraryStarts[kMaxLibraryStarts];
int g_libraryStartCount = 0;

// A local static is built at the first call, so registrations from other files' static
// initialisers find the lock ready whatever order those files are initialised in.
std::mutex& LibraryStartsLock() {
  static std::mutex lock;
  return lock;
}

// The message loops' last guard: the program's own errors (memory running
// out among them) are shown over the window in front, and the loop goes on.
// Anything else is a fault of the program and goes on out of the loop.
bool ReportLoopException(HWND window, std::exception_ptr error) {
  // The failing message may have destroyed its own window, hence the IsWindow test; GA_ROOT then
  // climbs from a control to its top-level window.
  HWND owner = window && IsWindow(window) ? GetAncestor(window, GA_ROOT) : nullptr;
  if (!owner)
    if (ClModule* module = ClModule::GetModuleObject()) owner = module->GetMainWindow();
  try {
    std::rethrow_exception(error);
  } catch (const ClException& exception) {
    exception.Report(owner);
  } catch (const std::bad_alloc&) {
    ClErrOutOfMemory().Report(owner);
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

ClModule::ClModule() {
  ClModule* none = nullptr;
  // The exchange succeeds only while the pointer is null, so a second module object leaves the
  // first in place.
  g_moduleObject.compare_exchange_strong(none, this);
  ClModuleInstance::SetDefault(GetModuleHandleA(nullptr));
  ClException::SetReportHandler(&ClModule::ShowError);
  AfxSetLoopExceptionHandler(&ReportLoopException);
}

ClModule::~ClModule() {
  if (m_librariesStarted) {
    std::lock_guard<std::mutex> guard(LibraryStartsLock());
    // Ending runs backwards so that a library may rely on those registered before it: A, B are
    // started in that order and ended as B, A.
    for (int i = g_libraryStartCount - 1; i >= 0; --i) g_libraryStarts[i].end();
  }
  ClModule* self = this;
  // Only the object that holds the pointer clears it and stops the relay; destroying a second
  // module object leaves both alone.
  if (g_moduleObject.compare_exchange_strong(self, nullptr)) ClUiThreadRelay::Stop();
}

HWND ClModule::GetMainWindow() { return nullptr; }

void ClModule::GetTitle(ClString&) {}

void ClModule::Initialize(HINSTANCE instance) {
  TUIInitControls(m_dialogInfo.style);
  // ShowError makes the same version test and falls back to the plain box, so this exception can
  // still be displayed.
  if (TUIGetVersion() == 0) throw ClErrCommonComponentsMissing();
  if (instance) SetInstance(instance);
  char logPath[MAX_PATH];
  // Reading into a local buffer keeps the previous log path when the read reports failure.
  if (RegReadUser(REG_SZ, nullptr, "Logfile", logPath, sizeof logPath, ""))
    std::snprintf(g_logPath, sizeof g_logPath, "%s", logPath);
  if (!m_librariesStarted) {
    std::lock_guard<std::mutex> guard(LibraryStartsLock());
    // The callbacks run with the lock held, so none may call AddLibraryStart, which takes the same
    // non-recursive mutex. Libraries must be registered before this loop, which runs once per
    // object.
    for (int i = 0; i < g_libraryStartCount; ++i) g_libraryStarts[i].start();
    m_librariesStarted = true;
  }
  DefinePathAliases();
  ClUiThreadRelay::Start();
}

bool ClModule::AddLibraryStart(void (*start)(), void (*end)()) {
  std::lock_guard<std::mutex> guard(LibraryStartsLock());
  if (g_libraryStartCount == kMaxLibraryStarts) return false;
  g_libraryStarts[g_libraryStartCount++] = {start, end};
  return true;
}

void ClModule::ShowError(HWND owner, const ClException& exception) {
  ClString title;
  if (ClModule* module = GetModuleObject()) module->GetTitle(title);
  ClString caption;
  // The loaded string is itself the format that receives the title.
  if (caption.LoadString(IDS_CAPTION_ERROR)) caption.Format(caption.GetText(), title.GetText());
  const UINT flags = MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND;
  if (TUIGetVersion() != 0)
    MessageBox(owner, exception.GetText(), caption, flags);
  else  // the plain box, shown by the user-interface thread like every other
    ClUiThreadRelay::Run([&] { MessageBoxA(owner, exception.GetText(), caption, flags); });
}

int ClModule::MessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  ClMessageBox box;
  box.SetCaption(caption);
  return static_cast<int>(
      box.Run(owner, ClMessageBox::WordFromMessageBoxFlags(flags), message_options::kNoCheckBox, text));
}

// Zero from ButtonOfOptions means that the options name no button. Options naming IDNO give IDNO
// even when `pressed` is IDYES.
int ClModule::DefaultButton(UINT options, int pressed) {
  const int named = ClMessageBox::ButtonOfOptions(options);
  return named ? named : pressed;
}

// Each text has its own registry value under its category's key: the low 16 bits hold the last
// button, the top bit means "do not ask again". A stored 6 (IDYES) only preselects Yes in the next
// box, while 0x80000006 returns 6 without a box if the options allow remembering.
int ClModule::ShowRememberedMessage(HWND owner, UINT word, UINT options, ...) {
  const UINT category = message_word::Category(word);
  char key[32];
  char valueName[8];
  std::snprintf(key, sizeof key, "GUI\\Messages\\%04x", category);
  std::snprintf(valueName, sizeof valueName, "%04x", message_word::TextId(word));
  const bool mayRemember = (options & message_options::kNoCheckBox) == 0;

  DWORD silenced = 0;
  // The key's unnamed value silences the whole category; the success of the read decides, not the
  // number read.
  if (mayRemember && RegReadUser(REG_DWORD, key, nullptr, &silenced, sizeof silenced, nullptr))
    return DefaultButton(options, IDOK);
  // The top bit of 1 is clear, so a missing value is not mistaken for a remembered answer.
  const DWORD noAnswer = 1;
  DWORD stored = noAnswer;
  RegReadUser(REG_DWORD, key, valueName, &stored, sizeof stored, &noAnswer);
  if (mayRemember && (stored & 0x80000000u)) return static_cast<int>(stored & 0xFFFF);

  ClString format;
  format.LoadString(message_word::TextId(word));
  ClString text;
  va_list arguments;
  va_start(arguments, options);
  // The format comes from the string table, so the compiler cannot check the arguments against it;
  // callers must match the resource text.
  text.FormatV(format.GetText(), arguments);
  va_end(arguments);

  ClMessageBox box;
  box.SetDefaultButton(static_cast<WORD>(stored & 0xFFFF));
  const INT_PTR pressed = box.Run(owner, word, options, text);
  // A box that failed or that the user dismissed answers nothing to keep.
  if (pressed <= 0 || box.WasDismissed()) return static_cast<int>(pressed);
  DWORD answer = static_cast<DWORD>(pressed);
  // A ticked box stores the button the options name, but this call still returns the one pressed.
  // With IDNO (7) named and Yes (6) pressed, 0x80000007 is stored, 6 is returned now and 7 from
  // then on.
  if (box.IsDontShowTicked())
    answer = static_cast<DWORD>(DefaultButton(options, static_cast<int>(pressed))) | 0x80000000u;
  RegWriteUser(REG_DWORD, key, valueName, &answer, sizeof answer);
  return static_cast<int>(pressed & 0xFFFF);
}

ClModule* ClModule::GetModuleObject() { return g_moduleObject.load(); }

HINSTANCE ClModule::GetInstance() { return ClModuleInstance::Get(); }

void ClModule::SetInstance(HINSTANCE instance) { ClModuleInstance::Set(instance); }

// The reference points into the module object while there is one, so it must not be kept beyond
// that object's life.
const TUIDIALOGINFO& ClModule::GetDialogInfo() {
  if (ClModule* module = GetModuleObject()) return module->m_dialogInfo;
  return kDefaultDialogInfo;
}

const char* ClModule::GetLogPath() { return g_logPath; }

int ClModule::LoadString(UINT id, char* buffer, int size) { return ClModuleInstance::LoadString(id, buffer, size); }

HBITMAP ClModule::LoadBitmap(LPCSTR name) {
  return static_cast<HBITMAP>(LoadImageA(GetInstance(), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

HCURSOR ClModule::LoadCursor(LPCSTR name) { return LoadCursorA(GetInstance(), name); }

HICON ClModule::LoadIcon(LPCSTR name) { return LoadIconA(GetInstance(), name); }

LPCDLGTEMPLATEA ClModule::LoadDialogTemplate(LPCSTR name) {
  const HINSTANCE instance = GetInstance();
  HRSRC found = FindResourceA(instance, name, RT_DIALOG);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  return loaded ? static_cast<LPCDLGTEMPLATEA>(LockResource(loaded)) : nullptr;
}
