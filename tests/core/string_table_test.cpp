// The application's string table holds the texts of its messages, captions
// and buttons exactly as the program shows them, under the numbers other
// modules, message words and remembered answers use: the names the code
// gives them must keep those numbers.
#include <gtest/gtest.h>

#include <string>

#include "core/string.h"
#include "platform/resources.h"
#include "resources/VistrelleRizurez/resource_ids.h"

// Each row ties a constant to its number and its text. The text is compared whole, so a changed
// placeholder, a lost '&' or a different line break fails as surely as a changed word. For
// example, IDS_ERR_BITMAP_LOAD_FILE has a space before its line break and IDS_ERR_FILE_LOAD has
// none.
TEST(StringTable, MessagesCaptionsAndButtonsAreThereByteForByte) {
  const struct {
    UINT id;
    // Written out as a literal next to the constant. If a constant and its table entry were
    // renumbered together, loading by the constant would still work; only this number shows the
    // change.
    UINT number;
    const char* text;
  } entries[] = {
      {IDS_APP_TITLE, 200, "Vistrelle Rizurez"},
      {IDS_SAVE_CHANGES, 316, "Save changes to the project?"},
      {IDS_CAPTION_ERROR, 6001, "%s - Error"},
      {IDS_CAPTION_WARNING, 6002, "%s - Warning"},
      {IDS_CAPTION_QUESTION, 6003, "%s - Question"},
      {IDS_CAPTION_INFO, 6004, "%s - Info"},
      {IDS_CAPTION_GUIDE, 6005, "%s - Guide"},
      {IDS_BUTTON_OK, 6010, "&OK"},
      {IDS_BUTTON_CANCEL, 6011, "&Cancel"},
      {IDS_BUTTON_YES, 6012, "&Yes"},
      {IDS_BUTTON_NO, 6013, "&No"},
      {IDS_BUTTON_ABORT, 6014, "&Abort"},
      {IDS_BUTTON_RETRY, 6015, "&Retry"},
      {IDS_BUTTON_IGNORE, 6016, "&Ignore"},
      {IDS_BUTTON_HELP, 6017, "&Help"},
      {IDS_DONT_SHOW_AGAIN, 6018, "&Don't show this dialog again"},
      {IDS_BUTTON_DETAILS, 6019, "&Details"},
      {IDS_ERR_INITIALIZATION, 6100, "Initialization failed."},
      {IDS_ERR_OUT_OF_MEMORY, 6101, "Memory allocation failed."},
      {IDS_ERR_APP_INIT, 6109, "Could not initialize application"},
      {IDS_ERR_COMMON_COMPONENTS, 6110,
       "Could not find common components.\nThe installation is incomplete. Please reinstall the software."},
      {IDS_ERR_PLUGIN_FREE, 6112, "Could not free the plugin"},
      {IDS_ERR_PLUGIN_ACCESS, 6113, "Could not access the plugin"},
      {IDS_ERR_IMAGE_SIZE, 6115,
       "Unsupported image size. The image must be larger than %i x %i and smaller than %i x %i."},
      {IDS_ERR_IMAGE_TOO_LARGE, 6116, "Image is too large, use a smaller\nimage or lower desktop resolution."},
      {IDS_ERR_IMAGE_FORMAT, 6117, "Invalid image format."},
      {IDS_ERR_BITMAP_LOAD, 6118, "Could not load image file."},
      {IDS_ERR_BITMAP_LOAD_FILE, 6119, "Could not load image file. \n(%s)"},
      {IDS_ERR_PROJECT_LOAD, 6120, "Could not load project file"},
      {IDS_ERR_PROJECT_SAVE, 6121, "Could not save project file"},
      {IDS_ERR_PRESET_FILE, 6122, "Error accessing the video format preset file"},
      {IDS_ERR_EFFECT_CONFIG_FULL, 6123, "Effect Configuration is Full.  Keyframes cannot be added or modified"},
      {IDS_ERR_FILE_LOAD, 6124, "Could not load file\n(%s)"},
      {IDS_ERR_FILE_SAVE, 6125, "Could not save file\n(%s)"},
      {IDS_ERR_SOUND_LOAD, 6126, "Could not load audio file."},
      {IDS_ERR_SOUND_LOAD_FILE, 6127, "Could not load audio file. \n(%s)"},
      {IDS_ERR_DISK_SPACE, 6128,
       "Insufficient free hard drive space on specified location. (Required Size: %i MB, Available: %i MB)"},
      {IDS_ERR_MAX_SCENES, 6129, "Maximum number of images exceeded (%i)"},
      {IDS_ERR_MAX_FILES, 6130, "Maximum number of files exceeded (%i)"},
      {IDS_ERR_MAX_PROJECT_LENGTH, 6131, "Maximum project length exceeded (%i minutes)"},
      {IDS_ERR_BUSY, 6132, "Application is busy"},
      {IDS_ERR_DX_VERSION, 6133,
       "DirectX version %s is required.  Please update your version of DirectX.\nThis can be done using Windows "
       "Update."},
      {IDS_ERR_VERSION_INCOMPATIBLE, 6134, "Cannot load file.  The file is incompatible with this application."},
      {IDS_ERR_CANCELED, 6135, "Operation was canceled!"},
  };
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.id, entry.number) << entry.text;
    // Made anew for each row, so text left by the previous row cannot stand in for a missing
    // entry.
    ClString text;
    // Loads by the literal number, which keeps this check independent of the constant above.
    // EXPECT lets the loop go on, so one run reports every wrong row.
    EXPECT_TRUE(text.LoadString(entry.number)) << entry.number;
    EXPECT_EQ(std::string(text.GetText()), entry.text) << entry.number;
  }
}

// Pins the five picture constants to their numbers and checks that a bitmap exists under each one.
// Both are needed: a constant can be right while its resource is missing.
TEST(MessageBoxPictures, KeepTheirNumbers) {
  const struct {
    UINT id;
    UINT number;
  } pictures[] = {{IDB_QUESTION, 3110}, {IDB_WARNING, 3111}, {IDB_ERROR, 3112}, {IDB_INFO, 3113}, {IDB_GUIDE, 3114}};
  for (const auto& picture : pictures) {
    EXPECT_EQ(picture.id, picture.number);
    // A null module stands for the running program, and MAKEINTRESOURCEA passes the number in
    // place of a resource name. The call only finds the entry; the picture is not loaded or
    // decoded here.
    EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(picture.number), RT_BITMAP), nullptr) << picture.number;
  }
}
