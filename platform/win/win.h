// Everything the program uses of the window layer, in one include.
#pragma once

#include "platform/win/common_controls.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/draw_state.h"
#include "platform/win/file_dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/image_list.h"
#include "platform/win/message_box.h"
#include "platform/win/message_loop.h"
#include "platform/win/messages.h"
#include "platform/win/palette.h"
#include "platform/win/scroll.h"
#include "platform/win/shell_services.h"
#include "platform/win/system_parameters.h"
#include "platform/win/ui_resources.h"
#include "platform/win/window.h"
