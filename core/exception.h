// The program's error channel. Every failure travels as an exception of
// this family, thrown by value and caught by const reference. An exception
// carries a string-table message id and its finished text, so a handler
// that catches a base still shows the most derived message.
//
//   ClException
//     ClErrNonFatal                  an operation may skip the item and go on
//       ClErrError
//         ClErrSystem
//           ClErrOutOfMemory         IDS_ERR_OUT_OF_MEMORY
//           ClErrDXVersion           IDS_ERR_DX_VERSION (version text)
//         ClErrApp
//           ClErrBusy                IDS_ERR_BUSY
//       ClErrWarning
//         ClErrResource
//           ClErrConfiguration
//             ClErrConfigKeyMissing
//             ClErrVersionIncompatible  IDS_ERR_VERSION_INCOMPATIBLE
//             ClErrNoStoredScenes    IDS_ERR_NO_STORED_SCENES
//           ClErrProjectEntry        IDS_ERR_PROJECT_PICTURE, _SOUND (name), _ENTRY (number)
//           ClErrFile
//             ClErrFileLoad          IDS_ERR_FILE_LOAD (path)
//             ClErrFileSave          IDS_ERR_FILE_SAVE (path)
//             ClErrProjectOpen       IDS_ERR_PROJECT_OPEN (path, reason)
//           ClErrBitmap
//             ClErrBitmapLoad        IDS_ERR_BITMAP_LOAD
//               ClErrBitmapLoadFile  IDS_ERR_BITMAP_LOAD_FILE (path)
//               ClErrBitmapLoadNumber  IDS_ERR_BITMAP_LOAD_NUMBER (the picture's place in the show)
//               ClErrPictureReaderMissing  IDS_ERR_PICTURE_READER_MISSING (the reader's path)
//                 ClErrPictureReaderUnusable  IDS_ERR_PICTURE_READER_UNUSABLE (the reader's path, why)
//                 ClErrPictureUnusable  IDS_ERR_PICTURE_UNUSABLE (name, reason); IDS_ERR_BITMAP_LOAD_FILE
//                                       for a missing file
//           ClErrSound
//             ClErrSoundLoad         IDS_ERR_SOUND_LOAD
//               ClErrSoundLoadFile   IDS_ERR_SOUND_LOAD_FILE (path)
//           ClErrSettings
//           ClErrLimits
//             ClErrMaximumScenesExceeded      IDS_ERR_MAX_SCENES (count)
//             ClErrMaximumFilesExceeded       IDS_ERR_MAX_FILES (count)
//             ClErrMaximumProjLengthExceeded  IDS_ERR_MAX_PROJECT_LENGTH (minutes)
//     ClErrFatal                     the installation stops the start-up
//       ClErrInstallation
//         ClErrCommonComponentsMissing  IDS_ERR_COMMON_COMPONENTS
//     ClErrProgram                   the program's own logic
//       ClErrSynchronize
//
// A class without an id of its own carries id 0 and the text of
// IDS_ERR_INITIALIZATION, "Initialization failed.". The ids are the names
// of the application's string table; a class's id is its kMessageId, set in
// exception.cpp, so only that file includes the table's generated header.
#pragma once

#include <atomic>
#include <cstdarg>
#include <memory>

#include "core/string.h"
#include "platform/types.h"

class ClException {
 public:
  // Id 0 and an empty text; no string is loaded.
  ClException();
  ClException(const ClException& other);
  ClException& operator=(const ClException& other);
  virtual ~ClException();

  // Stores the id and sets the text to its string-table text (that of
  // IDS_ERR_INITIALIZATION for id 0) formatted with the arguments; "Unknown Error Value: %8x" with
  // the id when the string does not exist; "" when formatting fails.
  void SetMessage(UINT id, ...);
  void SetMessageV(UINT id, va_list arguments);

  // Shows the exception in the module object's error box over the owner
  // (ClModule::ShowError, which the module object installs as the report
  // handler; the plain classes know no box). Without a handler the text goes
  // to the standard error stream.
  void Report(HWND owner) const;
  using ReportHandler = void (*)(HWND owner, const ClException& exception);
  static void SetReportHandler(ReportHandler handler);

  // One failure met again and again (a picture that cannot be read, asked
  // for by every frame, page and effect) is told once: the exceptions that
  // stand for it share a mark, the first report made shows it and the
  // others show nothing. A closed mark shows none of them (a file the user
  // chose to go without).
  using ReportMark = std::shared_ptr<std::atomic<bool>>;
  static ReportMark NewReportMark() { return std::make_shared<std::atomic<bool>>(false); }
  static void CloseReportMark(const ReportMark& mark) {
    if (mark) mark->store(true);
  }
  void SetReportMark(const ReportMark& mark) { m_reportMark = mark; }
  // Whether a report would show it (no mark, or one not yet used).
  bool IsReportDue() const { return !m_reportMark || !m_reportMark->load(); }
  // Whether both stand for one failure (they share a mark).
  bool SharesReportMark(const ClException& other) const { return m_reportMark && m_reportMark == other.m_reportMark; }

  UINT GetMessageId() const { return m_messageId; }
  const char* GetText() const { return m_fixedText ? m_fixedText : m_text.GetText(); }

 protected:
  // For derived constructors that set the message themselves, once.
  struct NoMessage {};
  explicit ClException(NoMessage);
  // A message whose text is a constant and needs no memory.
  void SetFixedMessage(UINT id, const char* text);

 private:
  UINT m_messageId = 0;
  ClString m_text;
  const char* m_fixedText = nullptr;
  ReportMark m_reportMark;
};

// A class whose message names no id: id 0.
#define VR_DECLARE_EXCEPTION(Name, Base)          \
  class Name : public Base {                      \
   public:                                        \
    Name() : Base(NoMessage{}) { SetMessage(0); } \
                                                  \
   protected:                                     \
    explicit Name(NoMessage tag) : Base(tag) {}   \
  }

// A class whose message has no placeholder.
#define VR_DECLARE_EXCEPTION_ID(Name, Base)                \
  class Name : public Base {                               \
   public:                                                 \
    static const UINT kMessageId;                          \
    Name() : Base(NoMessage{}) { SetMessage(kMessageId); } \
                                                           \
   protected:                                              \
    explicit Name(NoMessage tag) : Base(tag) {}            \
  }

// A class whose message has one placeholder, filled with a text (%s);
// default-constructed it formats an empty text.
#define VR_DECLARE_EXCEPTION_TEXT(Name, Base)                                                         \
  class Name : public Base {                                                                          \
   public:                                                                                            \
    static const UINT kMessageId;                                                                     \
    Name() : Name(static_cast<const char*>(nullptr)) {}                                               \
    explicit Name(const char* text) : Base(NoMessage{}) { SetMessage(kMessageId, text ? text : ""); } \
                                                                                                      \
   protected:                                                                                         \
    explicit Name(NoMessage tag) : Base(tag) {}                                                       \
  }

// A class whose message has one placeholder, filled with a number (%i);
// default-constructed it formats 0.
#define VR_DECLARE_EXCEPTION_NUMBER(Name, Base)                                       \
  class Name : public Base {                                                          \
   public:                                                                            \
    static const UINT kMessageId;                                                     \
    Name() : Name(0) {}                                                               \
    explicit Name(int number) : Base(NoMessage{}) { SetMessage(kMessageId, number); } \
                                                                                      \
   protected:                                                                         \
    explicit Name(NoMessage tag) : Base(tag) {}                                       \
  }

VR_DECLARE_EXCEPTION(ClErrNonFatal, ClException);
VR_DECLARE_EXCEPTION(ClErrError, ClErrNonFatal);
VR_DECLARE_EXCEPTION(ClErrSystem, ClErrError);

// Raised where memory runs out, by value. Its text is a constant, so making
// and copying one needs no memory.
class ClErrOutOfMemory : public ClErrSystem {
 public:
  ClErrOutOfMemory();

 protected:
  explicit ClErrOutOfMemory(NoMessage tag) : ClErrSystem(tag) {}
};

VR_DECLARE_EXCEPTION_TEXT(ClErrDXVersion, ClErrSystem);
VR_DECLARE_EXCEPTION(ClErrApp, ClErrError);
VR_DECLARE_EXCEPTION_ID(ClErrBusy, ClErrApp);
VR_DECLARE_EXCEPTION(ClErrWarning, ClErrNonFatal);
VR_DECLARE_EXCEPTION(ClErrResource, ClErrWarning);
VR_DECLARE_EXCEPTION(ClErrConfiguration, ClErrResource);
VR_DECLARE_EXCEPTION(ClErrConfigKeyMissing, ClErrConfiguration);
VR_DECLARE_EXCEPTION_ID(ClErrVersionIncompatible, ClErrConfiguration);
VR_DECLARE_EXCEPTION(ClErrFile, ClErrResource);
VR_DECLARE_EXCEPTION_TEXT(ClErrFileLoad, ClErrFile);
VR_DECLARE_EXCEPTION_TEXT(ClErrFileSave, ClErrFile);
VR_DECLARE_EXCEPTION(ClErrBitmap, ClErrResource);
VR_DECLARE_EXCEPTION_ID(ClErrBitmapLoad, ClErrBitmap);
VR_DECLARE_EXCEPTION_TEXT(ClErrBitmapLoadFile, ClErrBitmapLoad);
// A picture kept in the project file, named by its place in the show (from 1).
VR_DECLARE_EXCEPTION_NUMBER(ClErrBitmapLoadNumber, ClErrBitmapLoad);
// The picture reader process, which decodes the rarer formats, is not where
// the program looked for it (a program copied without it).
VR_DECLARE_EXCEPTION_TEXT(ClErrPictureReaderMissing, ClErrBitmapLoad);
VR_DECLARE_EXCEPTION(ClErrSound, ClErrResource);
VR_DECLARE_EXCEPTION_ID(ClErrSoundLoad, ClErrSound);
VR_DECLARE_EXCEPTION_TEXT(ClErrSoundLoadFile, ClErrSoundLoad);
VR_DECLARE_EXCEPTION(ClErrSettings, ClErrResource);
VR_DECLARE_EXCEPTION(ClErrLimits, ClErrResource);
// A project file whose scene count claims scenes it does not hold.
VR_DECLARE_EXCEPTION_ID(ClErrNoStoredScenes, ClErrConfiguration);
VR_DECLARE_EXCEPTION_NUMBER(ClErrMaximumScenesExceeded, ClErrLimits);
VR_DECLARE_EXCEPTION_NUMBER(ClErrMaximumFilesExceeded, ClErrLimits);
VR_DECLARE_EXCEPTION_NUMBER(ClErrMaximumProjLengthExceeded, ClErrLimits);
VR_DECLARE_EXCEPTION(ClErrFatal, ClException);
VR_DECLARE_EXCEPTION(ClErrInstallation, ClErrFatal);
VR_DECLARE_EXCEPTION_ID(ClErrCommonComponentsMissing, ClErrInstallation);
VR_DECLARE_EXCEPTION(ClErrProgram, ClException);
VR_DECLARE_EXCEPTION(ClErrSynchronize, ClErrProgram);

#undef VR_DECLARE_EXCEPTION
#undef VR_DECLARE_EXCEPTION_ID
#undef VR_DECLARE_EXCEPTION_TEXT
#undef VR_DECLARE_EXCEPTION_NUMBER

// An entry of a project file's pictures and sounds that cannot be read,
// named in the user's words: a picture or a sound by its file name, else
// the entry by its place among them (from 1).
class ClErrProjectEntry : public ClErrResource {
 public:
  enum Kind { kPicture, kSound, kOther };
  ClErrProjectEntry(Kind kind, const char* name, int number);
};

// A picture that gave no picture, named by its file (or by its place in
// the show, from 1, when the project file keeps it) and saying why. A
// missing file keeps the plain text of ClErrBitmapLoadFile.
class ClErrPictureUnusable : public ClErrBitmapLoadFile {
 public:
  enum Reason {
    kMissing,       // the linked file is not there
    kNotDecodable,  // the bytes are no picture the program reads
    kNotReadable,   // the file or store could not be opened or read
    kReaderFailed,  // the picture reader did not start or answer in time
    kNoMemory,      // no memory for the picture
  };
  ClErrPictureUnusable(Reason reason, const char* path);
  ClErrPictureUnusable(Reason reason, int place);
  Reason GetReason() const { return m_reason; }
  // The file, or "picture N"; and the one sentence that says why.
  const char* GetName() const { return m_name.GetText(); }
  const char* GetReasonText() const { return m_reasonText.GetText(); }
  // Whether the same bytes fail the same way again: only then is the
  // failure worth remembering (a missing file until it is back).
  bool IsLasting() const { return m_reason == kMissing || m_reason == kNotDecodable; }

 private:
  void Compose();

  Reason m_reason;
  ClString m_name;
  ClString m_reasonText;
};

// The picture reader is there but cannot run on this system: it could not
// be started, or could not set itself up before it read anything. Every
// picture fails the same way until it can.
class ClErrPictureReaderUnusable : public ClErrPictureReaderMissing {
 public:
  enum Cause {
    kNotStarted,  // the system did not start it, or could not load it (a library missing)
    kNoLimits,    // it could not set its limits of memory and processor time
    kNoFilter,    // the system refused its system-call filter
  };
  ClErrPictureReaderUnusable(const char* path, Cause cause);
  Cause GetCause() const { return m_cause; }

 private:
  Cause m_cause;
};

// The Image Editor cannot open a scene whose picture cannot be read: the
// picture (its file or place) and why.
class ClErrEditorNeedsPicture : public ClErrBitmap {
 public:
  ClErrEditorNeedsPicture(const char* name, const char* reason);
};

// A project file that cannot be opened: the file, then what is wrong with
// it (the reason's own text).
class ClErrProjectOpen : public ClErrFile {
 public:
  static const UINT kMessageId;
  ClErrProjectOpen(const char* path, const char* reason);
};
