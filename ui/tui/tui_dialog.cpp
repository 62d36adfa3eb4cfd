/*
 * Makes dialogs, modal or modeless, from a template that the skinned-UI library has rewritten.
 * Both ways first ask the library for the size of the rewritten template, then have it fill a
 * buffer of that size and hand the buffer to CDialog. If the library can't be initialised or
 * reports size 0, the original template goes to CDialog unchanged. The modeless functions lead
 * from a resource id or name down to a template pointer and meet in CreatePatched. The same
 * m_tuiInfo, set up at construction, goes with each rewrite.
 */
#include "ui/tui/tui_dialog.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/resources.h"
#include "ui/classlib/win_app.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_window_class.h"

IMPLEMENT_DYNAMIC(CTUIDialog, CDialog)

namespace {

constexpr DWORD kDialogInfoSize = sizeof(TUIDIALOGINFO);
constexpr DWORD kDialogInfoMask = 0x7F7F;
// Zero also means that DoModal and CreatePatched set no style override.
constexpr TUISTYLE kDefaultStyle = 0;

// Header edits that make a page a control-parent child.
constexpr DWORD kPageStyleKeep = 0xFF30FF7F;
constexpr DWORD kPageStyleAdd = WS_CHILD | DS_CONTROL;
constexpr DWORD kPageExStyleDrop = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
// Lets Tab navigation in the outer dialog step into the controls of the page.
constexpr DWORD kPageExStyleAdd = WS_EX_CONTROLPARENT;
constexpr uint16_t kExtendedSignature = 0xFFFF;
// An extended header holds version and signature (2 bytes each), help id (4), extended style (4),
// then style: 2 + 2 + 4 = 8 and 8 + 4 = 12. A classic header starts with the style, followed by
// the extended style.
constexpr size_t kExtendedStyleOffset = 12;
constexpr size_t kExtendedExStyleOffset = 8;
constexpr size_t kClassicStyleOffset = 0;
constexpr size_t kClassicExStyleOffset = 4;

// The module holding this code, where its own templates are.
HINSTANCE OwnModule() { return VrModuleFromAddress(reinterpret_cast<const void*>(&OwnModule)); }

void EditDword(uint8_t* bytes, size_t offset, DWORD keep, DWORD add) {
  DWORD value;
  std::memcpy(&value, bytes + offset, sizeof value);
  // Clearing comes before setting, so a bit that is in `add` ends up set whatever `keep` says.
  value = (value & keep) | add;
  std::memcpy(bytes + offset, &value, sizeof value);
}

// Bytes 2 and 3 are the signature of an extended template but the high half of the style in a
// classic one, so 0xFFFF there tells the two layouts apart. The header is edited in place and
// keeps its size.
void MakeChildPageHeader(uint8_t* bytes) {
  uint16_t signature;
  std::memcpy(&signature, bytes + 2, sizeof signature);
  const bool extended = signature == kExtendedSignature;
  EditDword(bytes, extended ? kExtendedStyleOffset : kClassicStyleOffset, kPageStyleKeep, kPageStyleAdd);
  EditDword(bytes, extended ? kExtendedExStyleOffset : kClassicExStyleOffset, ~kPageExStyleDrop, kPageExStyleAdd);
}

}  // namespace

void CTUIDialog::InitTUIDialog() { m_tuiInfo = {kDialogInfoSize, kDialogInfoMask, kDefaultStyle}; }

// Finds the template itself, by name, then handle, then pointer, because the library needs its
// bytes. Unlike Create, it does not go on to search this code's own module.
INT_PTR CTUIDialog::DoModal() {
  if (!TUIEnsureInitialized(m_tuiInfo.style)) return CDialog::DoModal();

  const DLGTEMPLATE* source = nullptr;
  if (m_lpszTemplateName) {
    HINSTANCE module = FindResourceModule(m_lpszTemplateName, RT_DIALOG);
    HRSRC found = module ? ::FindResourceA(module, m_lpszTemplateName, RT_DIALOG) : nullptr;
    source = found ? static_cast<const DLGTEMPLATE*>(::LockResource(::LoadResource(module, found))) : nullptr;
  } else if (m_hDialogTemplate) {
    source = static_cast<const DLGTEMPLATE*>(::LockResource(m_hDialogTemplate));
  } else {
    source = m_lpDialogTemplate;
  }
  if (!source) return -1;

  // A template the library cannot rewrite is shown as it stands.
  const UINT size = _TUIPatchDialog(source, nullptr, &m_tuiInfo);
  // The null destination made the call above a size query only; the plain fallback answers 0 and
  // so ends up here.
  if (size == 0) return CDialog::DoModal();
  std::unique_ptr<uint8_t[]> patched(new (std::nothrow) uint8_t[size]);
  if (!patched) return -1;

  const LPCSTR savedName = m_lpszTemplateName;
  const HGLOBAL savedHandle = m_hDialogTemplate;
  const DLGTEMPLATE* savedTemplate = m_lpDialogTemplate;
  // With name and handle cleared, the pointer to the rewritten copy is the only template source
  // CDialog has left.
  m_lpszTemplateName = nullptr;
  m_hDialogTemplate = nullptr;
  m_lpDialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(patched.get());
  _TUIPatchDialog(source, patched.get(), &m_tuiInfo);
  if (m_tuiInfo.style != 0) _TUISetStyleOverride(m_tuiInfo.style);
  const INT_PTR result = CDialog::DoModal();
  m_lpszTemplateName = savedName;
  m_hDialogTemplate = savedHandle;
  // The pointer must be restored before `patched` frees its buffer on return; with all three
  // members back, the dialog can be run again from its original source.
  m_lpDialogTemplate = savedTemplate;
  return result;
}

BOOL CTUIDialog::CreateFromId(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCEA(templateId), parent); }

BOOL CTUIDialog::Create(LPCSTR templateName, CWnd* parent) {
  m_lpszTemplateName = templateName;
  // A numeric template id doubles as the help id unless one is set already: template 120 gives
  // help id 120. A string name leaves the help id alone.
  if (IS_INTRESOURCE(templateName) && m_nIDHelp == 0) m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(templateName));
  HINSTANCE module = FindResourceModule(templateName, RT_DIALOG);
  HRSRC found = module ? ::FindResourceA(module, templateName, RT_DIALOG) : nullptr;
  if (!found) {
    // `module` changes together with `found`, since the resource must be loaded from the module
    // that has it, and that module is also passed on as the instance.
    module = OwnModule();
    found = ::FindResourceA(module, templateName, RT_DIALOG);
  }
  if (!found) return FALSE;
  HGLOBAL loaded = ::LoadResource(module, found);
  return loaded && CreateFromResource(loaded, parent, module);
}

// The handle is not released here; resource memory stays valid until its module is unloaded.
BOOL CTUIDialog::CreateFromResource(HGLOBAL loadedTemplate, CWnd* parent, HINSTANCE instance) {
  const auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(::LockResource(loadedTemplate));
  return dialogTemplate && CreateIndirect(dialogTemplate, parent, nullptr, instance);
}

BOOL CTUIDialog::CreateIndirectDefault(const DLGTEMPLATE* dialogTemplate, CWnd* parent, void* dialogInit) {
  return CreateIndirect(dialogTemplate, parent, dialogInit, nullptr);
}

// The virtual step that the other creation functions pass through, so an override here sees them
// all.
BOOL CTUIDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent, void* dialogInit, HINSTANCE instance) {
  return CreatePatched(dialogTemplate, parent, dialogInit, instance, false);
}

BOOL CTUIDialog::CreatePatched(const DLGTEMPLATE* dialogTemplate, CWnd* parent, void* dialogInit, HINSTANCE instance,
                               bool asChildPage) {
  if (!dialogTemplate) return FALSE;
  if (!TUIEnsureInitialized(m_tuiInfo.style))
    return CDialog::CreateIndirect(dialogTemplate, parent, dialogInit, instance);
  // A dialog without a parent gets the application's main window, if there is one.
  if (!parent) {
    CWinApp* app = AfxGetApp();
    parent = app ? app->m_pMainWnd : nullptr;
  }
  // A template the library cannot rewrite is made as it stands, as by
  // DoModal.
  const UINT size = _TUIPatchDialog(dialogTemplate, nullptr, &m_tuiInfo);
  if (size == 0) return CDialog::CreateIndirect(dialogTemplate, parent, dialogInit, instance);
  std::unique_ptr<uint8_t[]> patched(new (std::nothrow) uint8_t[size]);
  if (!patched) return FALSE;
  _TUIPatchDialog(dialogTemplate, patched.get(), &m_tuiInfo);
  // This must follow the second _TUIPatchDialog call, which writes the header being edited.
  if (asChildPage) MakeChildPageHeader(patched.get());
  if (m_tuiInfo.style != 0) _TUISetStyleOverride(m_tuiInfo.style);
  // The buffer needs to last only for this call, as the template is read while the window is being
  // made.
  return CDialog::CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(patched.get()), parent, dialogInit, instance);
}
