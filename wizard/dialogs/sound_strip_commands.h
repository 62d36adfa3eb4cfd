// The Trim and Clip-to-scene commands of a storyboard's sound strip
// (ID_SOUND_TRIM, ID_SOUND_CLIP_TO_SCENE). No window routes them: they are
// here for a strip that takes them into its command table.
#pragma once

#include "platform/win/win.h"

class CWnd;

// With a current clip, under the wait cursor: its in and out points go
// through the Audio Trimming dialog and come back on OK.
void RunTrimCommand();
// Runs Clip To Scene on the current clip.
void RunClipToSceneCommand(CWnd* parent);
// Clip to scene is offered while the strip is idle, a clip is current and
// it starts before the show's end.
bool CanClipToScene(bool stripBusy);
