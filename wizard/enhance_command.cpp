#include "wizard/enhance_command.h"

#include "core/exception.h"
#include "imaging/bitmap.h"
#include "media/res_image_thumb.h"
#include "shell/app/slideshow_app.h"
#include "shell/framework/progress_scope.h"
#include "shell/framework/wait_cursor_scope.h"
#include "show/enhance_settings.h"
#include "show/project.h"
#include "show/scene.h"
#include "wizard/dialogs/image_editor/image_editor_dlg.h"
#include "wizard/reported_command.h"

namespace {

// The scene the command works on and the copy of its picture, both let go
// however the command ends.
struct EnhanceHold {
  ClScene* scene = nullptr;
  ClBitmap picture;
  ~EnhanceHold() {
    picture.Free();
    if (scene) scene->Release();
  }
};

HWND MainWindowHandle(CSlideshowApp* app) {
  CWnd* main = app ? app->GetMainWindow() : nullptr;
  return main ? main->m_hWnd : nullptr;
}

// Stores the edited corrections in the scene and rebuilds its picture.
void StoreCorrections(ClScene* scene, ClEnhanceSettings& current, const ClEnhanceSettings& edited,
                      ClProgress* progress) {
  {
    ClProjectEditGuard edit(*scene->GetProject());
    // The hot spot turns with the picture even while it is off, so that
    // switching it on later finds it where the user put it.
    if (edited.GetRotation() != current.GetRotation()) scene->RotateHotSpot(edited.GetRotation());
    current.CopyFrom(edited);
  }
  scene->RefreshImage(progress);
}

}  // namespace

void EnhanceSelectedImage() {
  CSlideshowApp* app = CSlideshowApp::Get();
  if (!app) return;
  RunReported(MainWindowHandle(app), [app] {
    CProgressScope progress;
    EnhanceHold hold;
    hold.scene = app->GetSelectedScene();
    if (!hold.scene || !hold.scene->GetImage()) return;
    auto* current = dynamic_cast<ClEnhanceSettings*>(&hold.scene->GetImage()->GetCorrection());
    if (!current) throw ClErrProgram();
    try {
      CWaitCursorScope wait;
      hold.scene->LoadImageCopy(hold.picture);
    } catch (const ClErrPictureUnusable& error) {
      // Asked for by the user: the editor says why it does not open every
      // time, also for a picture whose failure was told already or that
      // the user went without.
      throw ClErrEditorNeedsPicture(error.GetName(), error.GetReasonText());
    }
    if (!hold.picture.HasPixels()) throw ClErrBitmapLoad();
    ClEnhanceSettings edited;
    edited.CopyFrom(*current);
    CImageEditorDlg editor(&hold.picture, &edited, app->GetMainWindow());
    if (editor.DoModal() != IDOK || edited.IsSame(*current)) return;
    CWaitCursorScope wait;
    if (progress.Get()) progress->Start(nullptr);
    StoreCorrections(hold.scene, *current, edited, progress.Get());
    if (progress.Get()) progress->Stop();
  });
}
