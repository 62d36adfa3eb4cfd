// The application's Enhance command: the Image Editor on the selected
// scene's picture, and on OK the corrections written back to the scene.
#pragma once

// Under the progress scope: a copy of the selected scene's picture and of
// its corrections go to the editor, owned by the main window; when it ends
// with OK and the corrections differ, a changed rotation turns the hot spot
// too, the corrections are stored and the picture is rebuilt with
// progress. A program error is shown over the main window; nothing is
// thrown. Without a selected scene nothing happens.
void EnhanceSelectedImage();
