// The program's error channel. Every failure travels as an exception of
// this family, thrown by value and caught by const reference. An exception
// carries a string-table message id and its finished text, so a handler
// that catches a base still shows the most derived message.
//
//   ClException
//     ClErrNonFatal                  an operation may skip the item and go on
//       ClErrError
//         ClErrSystem
//           ClErrOutOfMemory         6101
//           ClErrDXVersion           6133 (version text)
//         ClErrApp
//           ClErrBusy                6132
//       ClErrWarning
//         ClErrResource
//           ClErrConfiguration
//             ClErrConfigKeyMissing
//             ClErrVersionIncompatible  6134
//           ClErrFile
//             ClErrFileLoad          6124 (path)
//             ClErrFileSave          6125 (path)
//           ClErrBitmap
//             ClErrBitmapLoad        6118
//               ClErrBitmapLoadFile  6119 (path)
//           ClErrSound
//             ClErrSoundLoad         6126
//               ClErrSoundLoadFile   6127 (path)
//           ClErrSettings
//           ClErrLimits
//             ClErrMaximumScenesExceeded      6129 (count)
//             ClErrMaximumFilesExceeded       6130 (count)
//             ClErrMaximumProjLengthExceeded  6131 (minutes)
//     ClErrFatal                     the installation stops the start-up
//       ClErrInstallation
//         ClErrCommonComponentsMissing  6110
//     ClErrProgram                   the program's own logic
//       ClErrSynchronize
//
// A class without an id of its own carries id 0 and the text of 6100,
// "Initialization failed.".
#pragma once

#include <cstdarg>

#include "core/string.h"
#include "platform/types.h"

class ClException {
 public:
  // Id 0 and an empty text; no string is loaded.
  ClException();
  ClException(const ClException& other);
  ClException& operator=(const ClException& other);
  virtual ~ClException();

  // Stores the id and sets the text to its string-table text (that of 6100
  // for id 0) formatted with the arguments; "Unknown Error Value: %8x" with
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
};

// A class whose message has no placeholder (id 0: it names none).
#define VR_DECLARE_EXCEPTION_ID(Name, Base, Id)    \
  class Name : public Base {                       \
   public:                                         \
    Name() : Base(NoMessage{}) { SetMessage(Id); } \
                                                   \
   protected:                                      \
    explicit Name(NoMessage tag) : Base(tag) {}    \
  }

#define VR_DECLARE_EXCEPTION(Name, Base) VR_DECLARE_EXCEPTION_ID(Name, Base, 0)

// A class whose message has one placeholder, filled with a text (%s);
// default-constructed it formats an empty text.
#define VR_DECLARE_EXCEPTION_TEXT(Name, Base, Id)                                             \
  class Name : public Base {                                                                  \
   public:                                                                                    \
    Name() : Name(static_cast<const char*>(nullptr)) {}                                       \
    explicit Name(const char* text) : Base(NoMessage{}) { SetMessage(Id, text ? text : ""); } \
                                                                                              \
   protected:                                                                                 \
    explicit Name(NoMessage tag) : Base(tag) {}                                               \
  }

// A class whose message has one placeholder, filled with a number (%i);
// default-constructed it formats 0.
#define VR_DECLARE_EXCEPTION_NUMBER(Name, Base, Id)                           \
  class Name : public Base {                                                  \
   public:                                                                    \
    Name() : Name(0) {}                                                       \
    explicit Name(int number) : Base(NoMessage{}) { SetMessage(Id, number); } \
                                                                              \
   protected:                                                                 \
    explicit Name(NoMessage tag) : Base(tag) {}                               \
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

VR_DECLARE_EXCEPTION_TEXT(ClErrDXVersion, ClErrSystem, 6133);
VR_DECLARE_EXCEPTION(ClErrApp, ClErrError);
VR_DECLARE_EXCEPTION_ID(ClErrBusy, ClErrApp, 6132);
VR_DECLARE_EXCEPTION(ClErrWarning, ClErrNonFatal);
VR_DECLARE_EXCEPTION(ClErrResource, ClErrWarning);
VR_DECLARE_EXCEPTION(ClErrConfiguration, ClErrResource);
VR_DECLARE_EXCEPTION(ClErrConfigKeyMissing, ClErrConfiguration);
VR_DECLARE_EXCEPTION_ID(ClErrVersionIncompatible, ClErrConfiguration, 6134);
VR_DECLARE_EXCEPTION(ClErrFile, ClErrResource);
VR_DECLARE_EXCEPTION_TEXT(ClErrFileLoad, ClErrFile, 6124);
VR_DECLARE_EXCEPTION_TEXT(ClErrFileSave, ClErrFile, 6125);
VR_DECLARE_EXCEPTION(ClErrBitmap, ClErrResource);
VR_DECLARE_EXCEPTION_ID(ClErrBitmapLoad, ClErrBitmap, 6118);
VR_DECLARE_EXCEPTION_TEXT(ClErrBitmapLoadFile, ClErrBitmapLoad, 6119);
VR_DECLARE_EXCEPTION(ClErrSound, ClErrResource);
VR_DECLARE_EXCEPTION_ID(ClErrSoundLoad, ClErrSound, 6126);
VR_DECLARE_EXCEPTION_TEXT(ClErrSoundLoadFile, ClErrSoundLoad, 6127);
VR_DECLARE_EXCEPTION(ClErrSettings, ClErrResource);
VR_DECLARE_EXCEPTION(ClErrLimits, ClErrResource);
VR_DECLARE_EXCEPTION_NUMBER(ClErrMaximumScenesExceeded, ClErrLimits, 6129);
VR_DECLARE_EXCEPTION_NUMBER(ClErrMaximumFilesExceeded, ClErrLimits, 6130);
VR_DECLARE_EXCEPTION_NUMBER(ClErrMaximumProjLengthExceeded, ClErrLimits, 6131);
VR_DECLARE_EXCEPTION(ClErrFatal, ClException);
VR_DECLARE_EXCEPTION(ClErrInstallation, ClErrFatal);
VR_DECLARE_EXCEPTION_ID(ClErrCommonComponentsMissing, ClErrInstallation, 6110);
VR_DECLARE_EXCEPTION(ClErrProgram, ClException);
VR_DECLARE_EXCEPTION(ClErrSynchronize, ClErrProgram);

#undef VR_DECLARE_EXCEPTION
#undef VR_DECLARE_EXCEPTION_ID
#undef VR_DECLARE_EXCEPTION_TEXT
#undef VR_DECLARE_EXCEPTION_NUMBER
