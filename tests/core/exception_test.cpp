/*
 * Fixes the message id and exact text of the exception classes, the class tree that catch clauses
 * rely on, and the path of a report. Most checks go through ExpectMessage, which sees the
 * exception as its base class. Later tests replace messages, make formatting fail and install a
 * report handler. That handler is shared by the whole process, so the test that sets it also takes
 * it out again.
 */
#include "core/exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "resources/VistrelleRizurez/resource_ids.h"

namespace {

struct Expected {
  // Goes into the failure output alone: all rows share the same two checks, so without it a
  // failure would not tell which class it belongs to.
  const char* name;
  UINT id;
  std::string text;
};

// Taking the base by reference shows that id and text can be read without knowing the derived
// class.
void ExpectMessage(const ClException& e, const Expected& expected) {
  EXPECT_EQ(e.GetMessageId(), expected.id) << expected.name;
  EXPECT_EQ(std::string(e.GetText()), expected.text) << expected.name;
}

}  // namespace

TEST(Exception, FileLoadCaughtAsNonFatalKeepsItsIdAndText) {
  try {
    throw ClErrFileLoad("/tmp/x.vxp");
  } catch (const ClErrNonFatal& e) {
    // The braces give the id the unsigned type of GetMessageId, so the comparison does not mix
    // signs.
    EXPECT_EQ(e.GetMessageId(), UINT{IDS_ERR_FILE_LOAD});
    EXPECT_STREQ(e.GetText(), "Could not load file\n(/tmp/x.vxp)");
  }
}

TEST(Exception, EachClassCarriesTheMostDerivedMessage) {
  ExpectMessage(ClException(), {"ClException", 0, ""});
  // Id 0 can come with a text: these three classes have no message id of their own and show a
  // common sentence, while ClException itself stays empty.
  ExpectMessage(ClErrNonFatal(), {"ClErrNonFatal", 0, "Initialization failed."});
  ExpectMessage(ClErrSynchronize(), {"ClErrSynchronize", 0, "Initialization failed."});
  ExpectMessage(ClErrConfigKeyMissing(), {"ClErrConfigKeyMissing", 0, "Initialization failed."});
  ExpectMessage(ClErrOutOfMemory(), {"ClErrOutOfMemory", IDS_ERR_OUT_OF_MEMORY, "Memory allocation failed."});
  ExpectMessage(ClErrBusy(), {"ClErrBusy", IDS_ERR_BUSY, "Application is busy"});
  // Texts are compared to the character, so the double blank between the sentences counts.
  ExpectMessage(ClErrVersionIncompatible(), {"ClErrVersionIncompatible", IDS_ERR_VERSION_INCOMPATIBLE,
                                             "Cannot load file.  The file is incompatible with this application."});
  ExpectMessage(ClErrCommonComponentsMissing(),
                {"ClErrCommonComponentsMissing", IDS_ERR_COMMON_COMPONENTS,
                 "Could not find common components.\nThe installation is incomplete. Please reinstall the "
                 "software."});
  ExpectMessage(ClErrBitmapLoad(), {"ClErrBitmapLoad", IDS_ERR_BITMAP_LOAD, "Could not load image file."});
  ExpectMessage(ClErrSoundLoad(), {"ClErrSoundLoad", IDS_ERR_SOUND_LOAD, "Could not load audio file."});
  ExpectMessage(ClErrFileSave("a b.vxp"), {"ClErrFileSave", IDS_ERR_FILE_SAVE, "Could not save file\n(a b.vxp)"});
  // The blank before the line break belongs to the expected text; the message for a failed save
  // has none there.
  ExpectMessage(ClErrBitmapLoadFile("p.jpg"),
                {"ClErrBitmapLoadFile", IDS_ERR_BITMAP_LOAD_FILE, "Could not load image file. \n(p.jpg)"});
  ExpectMessage(ClErrPictureReaderMissing("/opt/vr/picture_reader"),
                {"ClErrPictureReaderMissing", IDS_ERR_PICTURE_READER_MISSING,
                 "Could not load image file: the picture reader is missing.\nIt was looked for at "
                 "/opt/vr/picture_reader"});
  ExpectMessage(ClErrSoundLoadFile("s.wav"),
                {"ClErrSoundLoadFile", IDS_ERR_SOUND_LOAD_FILE, "Could not load audio file. \n(s.wav)"});
  ExpectMessage(ClErrDXVersion("9.0c"),
                {"ClErrDXVersion", IDS_ERR_DX_VERSION,
                 "DirectX version 9.0c is required.  Please update your version of DirectX.\nThis can be "
                 "done using Windows Update."});
  ExpectMessage(ClErrMaximumScenesExceeded(200),
                {"ClErrMaximumScenesExceeded", IDS_ERR_MAX_SCENES, "Maximum number of images exceeded (200)"});
  ExpectMessage(ClErrMaximumFilesExceeded(10),
                {"ClErrMaximumFilesExceeded", IDS_ERR_MAX_FILES, "Maximum number of files exceeded (10)"});
  // The number is a count of minutes; the unit comes from the message text, not from the caller.
  ExpectMessage(ClErrMaximumProjLengthExceeded(30), {"ClErrMaximumProjLengthExceeded", IDS_ERR_MAX_PROJECT_LENGTH,
                                                     "Maximum project length exceeded (30 minutes)"});
  ExpectMessage(ClErrBitmapLoadNumber(3),
                {"ClErrBitmapLoadNumber", IDS_ERR_BITMAP_LOAD_NUMBER, "Could not load image file. \n(picture 3)"});
  ExpectMessage(ClErrNoStoredScenes(), {"ClErrNoStoredScenes", IDS_ERR_NO_STORED_SCENES,
                                        "The file is damaged: it holds none of the pictures it lists."});
  // A project's entry: a picture or sound by its name, else by its place.
  ExpectMessage(ClErrProjectEntry(ClErrProjectEntry::kSound, "a.wav", 1),
                {"ClErrProjectEntry(sound)", IDS_ERR_PROJECT_SOUND,
                 "The file is damaged or incomplete: its sound a.wav cannot be read."});
  ExpectMessage(ClErrProjectEntry(ClErrProjectEntry::kPicture, "/p/b.jpg", 2),
                {"ClErrProjectEntry(picture)", IDS_ERR_PROJECT_PICTURE,
                 "The file is damaged or incomplete: its picture /p/b.jpg cannot be read."});
  // An empty name switches to the third message, which gives place 4 and no longer says whether it
  // was a picture or a sound.
  ExpectMessage(ClErrProjectEntry(ClErrProjectEntry::kPicture, "", 4),
                {"ClErrProjectEntry(unnamed)", IDS_ERR_PROJECT_ENTRY,
                 "The file is damaged: entry 4 of its pictures and sounds cannot be read."});
  // The second argument is a finished sentence, the reason, and becomes the last line of the
  // message.
  ExpectMessage(
      ClErrProjectOpen("/u/show.vxp", "The file is damaged."),
      {"ClErrProjectOpen", IDS_ERR_PROJECT_OPEN, "Could not open the project\n(/u/show.vxp)\nThe file is damaged."});
}

TEST(Exception, DefaultConstructedPlaceholdersFormatEmptyOrZero) {
  ExpectMessage(ClErrFileLoad(), {"ClErrFileLoad", IDS_ERR_FILE_LOAD, "Could not load file\n()"});
  // A null name formats like a missing one: the brackets stay and nothing stands between them.
  ExpectMessage(ClErrFileLoad(nullptr), {"ClErrFileLoad(null)", IDS_ERR_FILE_LOAD, "Could not load file\n()"});
  ExpectMessage(ClErrMaximumScenesExceeded(),
                {"ClErrMaximumScenesExceeded", IDS_ERR_MAX_SCENES, "Maximum number of images exceeded (0)"});
}

TEST(Exception, TheTreeGroupsKindsOfFailure) {
  // These checks run at compile time. A class moved to another branch breaks the build here,
  // before a catch clause quietly stops matching.
  static_assert(std::is_base_of_v<ClErrSystem, ClErrOutOfMemory>);
  static_assert(std::is_base_of_v<ClErrError, ClErrSystem>);
  static_assert(std::is_base_of_v<ClErrApp, ClErrBusy>);
  static_assert(std::is_base_of_v<ClErrConfiguration, ClErrVersionIncompatible>);
  static_assert(std::is_base_of_v<ClErrResource, ClErrLimits>);
  static_assert(std::is_base_of_v<ClErrWarning, ClErrResource>);
  static_assert(std::is_base_of_v<ClErrBitmapLoad, ClErrBitmapLoadFile>);
  static_assert(std::is_base_of_v<ClErrBitmapLoad, ClErrPictureReaderMissing>);
  static_assert(std::is_base_of_v<ClErrSoundLoad, ClErrSoundLoadFile>);
  static_assert(std::is_base_of_v<ClErrInstallation, ClErrCommonComponentsMissing>);
  static_assert(std::is_base_of_v<ClErrProgram, ClErrSynchronize>);
  // A handler for ClErrNonFatal must let fatal and program errors pass on to an outer one.
  static_assert(!std::is_base_of_v<ClErrNonFatal, ClErrFatal>);
  static_assert(!std::is_base_of_v<ClErrNonFatal, ClErrProgram>);

  // A handler of a base sees the derived message; a copy carries it too.
  try {
    throw ClErrMaximumProjLengthExceeded(30);
  } catch (const ClErrResource& e) {
    // Copying into the base cuts off the derived part, so id and text have to be held by
    // ClException itself to survive.
    const ClException copy = e;
    EXPECT_EQ(copy.GetMessageId(), UINT{IDS_ERR_MAX_PROJECT_LENGTH});
    EXPECT_STREQ(copy.GetText(), "Maximum project length exceeded (30 minutes)");
  }
  // EXPECT_THROW also accepts a class derived from the one named, so these two lines test the tree
  // at run time.
  EXPECT_THROW(throw ClErrSynchronize(), ClErrProgram);
  EXPECT_THROW(throw ClErrCommonComponentsMissing(), ClErrFatal);
}

TEST(Exception, SetMessageOfAMissingIdNamesTheValue) {
  ClException e;
  e.SetMessage(0x1234);
  EXPECT_EQ(e.GetMessageId(), 0x1234u);
  // The value is written in hexadecimal, padded with blanks to eight places: four blanks before
  // 1234, after the one that follows the colon.
  EXPECT_STREQ(e.GetText(), "Unknown Error Value:     1234");
  e.SetMessage(0xABCDEF12);
  // Eight digits fill the width, so no padding is left, and the letters come out in lower case.
  EXPECT_STREQ(e.GetText(), "Unknown Error Value: abcdef12");
}

TEST(Exception, SetMessageReplacesTheTextOfAnOutOfMemoryError) {
  ClErrOutOfMemory e;
  const ClErrOutOfMemory copy = e;
  // The text is a constant shared by every copy: no memory is needed.
  EXPECT_EQ(copy.GetText(), e.GetText());
  e.SetMessage(IDS_ERR_FILE_LOAD, "f");
  EXPECT_EQ(e.GetMessageId(), UINT{IDS_ERR_FILE_LOAD});
  EXPECT_STREQ(e.GetText(), "Could not load file\n(f)");
  // A new message for one object must not reach the copy, although both began with the same
  // constant.
  EXPECT_STREQ(copy.GetText(), "Memory allocation failed.");
}

TEST(Exception, AFormattingFailureLeavesTheTextEmptyAndKeepsTheId) {
  ClException e;
  // An argument of 40000 characters is more than the formatter accepts. The id is kept, so the
  // kind of error can still be told when the text is empty.
  e.SetMessage(IDS_ERR_FILE_LOAD, std::string(40000, 'p').c_str());
  EXPECT_EQ(e.GetMessageId(), UINT{IDS_ERR_FILE_LOAD});
  EXPECT_STREQ(e.GetText(), "");
}

namespace {

struct ReportSeen {
  HWND owner;
  std::string text;
};
// Global because the handler is a plain function pointer and has no parameter through which a test
// could pass its own storage.
ReportSeen g_reportSeen;

// The text is copied into a string, since the reported exception is a temporary that is gone after
// the statement.
void KeepReport(HWND owner, const ClException& exception) { g_reportSeen = {owner, exception.GetText()}; }

}  // namespace

// The plain classes know no box: a report goes to the handler the module
// object installs, and to the standard error stream while none is installed.
TEST(Exception, ReportGoesToTheInstalledHandlerElseToStandardError) {
  // This half needs the state without a handler, which is why the handler is removed again below.
  testing::internal::CaptureStderr();
  ClErrFileSave("/tmp/y.vxp").Report(nullptr);
  // The report adds the final line break; it is not part of the message text.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not save file\n(/tmp/y.vxp)\n");

  ClException::SetReportHandler(&KeepReport);
  // A made-up handle, merely compared and never used as a window.
  HWND owner = reinterpret_cast<HWND>(uintptr_t{0x1234});
  testing::internal::CaptureStderr();
  ClErrFileLoad("/tmp/x.vxp").Report(owner);
  ClException::SetReportHandler(nullptr);
  // An installed handler takes the place of the error stream; the report does not go to both.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g_reportSeen.owner, owner);
  EXPECT_EQ(g_reportSeen.text, "Could not load file\n(/tmp/x.vxp)");
}
