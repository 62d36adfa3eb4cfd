// The application's string table holds the texts of its messages, captions
// and buttons exactly as the program shows them.
#include <gtest/gtest.h>

#include <string>

#include "core/string.h"

TEST(StringTable, MessagesCaptionsAndButtonsAreThereByteForByte) {
  const struct {
    UINT id;
    const char* text;
  } entries[] = {
      {6001, "%s - Error"},
      {6002, "%s - Warning"},
      {6003, "%s - Question"},
      {6004, "%s - Info"},
      {6005, "%s - Guide"},
      {6010, "&OK"},
      {6011, "&Cancel"},
      {6012, "&Yes"},
      {6013, "&No"},
      {6014, "&Abort"},
      {6015, "&Retry"},
      {6016, "&Ignore"},
      {6017, "&Help"},
      {6018, "&Don't show this dialog again"},
      {6019, "&Details"},
      {6100, "Initialization failed."},
      {6101, "Memory allocation failed."},
      {6109, "Could not initialize application"},
      {6110, "Could not find common components.\nThe installation is incomplete. Please reinstall the software."},
      {6112, "Could not free the plugin"},
      {6113, "Could not access the plugin"},
      {6115, "Unsupported image size. The image must be larger than %i x %i and smaller than %i x %i."},
      {6116, "Image is too large, use a smaller\nimage or lower desktop resolution."},
      {6117, "Invalid image format."},
      {6118, "Could not load image file."},
      {6119, "Could not load image file. \n(%s)"},
      {6120, "Could not load project file"},
      {6121, "Could not save project file"},
      {6122, "Error accessing the video format preset file"},
      {6123, "Effect Configuration is Full.  Keyframes cannot be added or modified"},
      {6124, "Could not load file\n(%s)"},
      {6125, "Could not save file\n(%s)"},
      {6126, "Could not load audio file."},
      {6127, "Could not load audio file. \n(%s)"},
      {6128, "Insufficient free hard drive space on specified location. (Required Size: %i MB, Available: %i MB)"},
      {6129, "Maximum number of images exceeded (%i)"},
      {6130, "Maximum number of files exceeded (%i)"},
      {6131, "Maximum project length exceeded (%i minutes)"},
      {6132, "Application is busy"},
      {6133,
       "DirectX version %s is required.  Please update your version of DirectX.\nThis can be done using Windows "
       "Update."},
      {6134, "Cannot load file.  The file is incompatible with this application."},
      {6135, "Operation was canceled!"},
  };
  for (const auto& entry : entries) {
    ClString text;
    EXPECT_TRUE(text.LoadString(entry.id)) << entry.id;
    EXPECT_EQ(std::string(text.GetText()), entry.text) << entry.id;
  }
}
