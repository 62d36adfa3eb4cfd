/*
 * Builds the id and text of each exception and shows it at most once per report mark. Derived
 * constructors hand NoMessage up through their bases, so the string table is consulted only by the
 * class that knows the message. SetMessage formats into m_text, while SetFixedMessage keeps a
 * pointer to a constant, which GetText prefers. Report then passes the finished exception to the
 * installed handler or prints its text. The handler is shared by the whole program, a mark by the
 * exceptions that stand for one failure.
 */
#include "core/exception.h"

#include <atomic>
#include <cstdio>

#include "resources/VistrelleRizurez/resource_ids.h"

namespace {

// The text of IDS_ERR_OUT_OF_MEMORY, kept as a constant: when memory has run
// out, loading and formatting a string is not an option.
constexpr char kOutOfMemoryText[] = "Memory allocation failed.";

std::atomic<ClException::ReportHandler> g_reportHandler{nullptr};

}  // namespace

const UINT ClErrDXVersion::kMessageId = IDS_ERR_DX_VERSION;
const UINT ClErrBusy::kMessageId = IDS_ERR_BUSY;
const UINT ClErrVersionIncompatible::kMessageId = IDS_ERR_VERSION_INCOMPATIBLE;
const UINT ClErrFileLoad::kMessageId = IDS_ERR_FILE_LOAD;
const UINT ClErrFileSave::kMessageId = IDS_ERR_FILE_SAVE;
const UINT ClErrBitmapLoad::kMessageId = IDS_ERR_BITMAP_LOAD;
const UINT ClErrBitmapLoadFile::kMessageId = IDS_ERR_BITMAP_LOAD_FILE;
const UINT ClErrBitmapLoadNumber::kMessageId = IDS_ERR_BITMAP_LOAD_NUMBER;
const UINT ClErrPictureReaderMissing::kMessageId = IDS_ERR_PICTURE_READER_MISSING;
const UINT ClErrSoundLoad::kMessageId = IDS_ERR_SOUND_LOAD;
const UINT ClErrSoundLoadFile::kMessageId = IDS_ERR_SOUND_LOAD_FILE;
const UINT ClErrMaximumScenesExceeded::kMessageId = IDS_ERR_MAX_SCENES;
const UINT ClErrMaximumFilesExceeded::kMessageId = IDS_ERR_MAX_FILES;
const UINT ClErrMaximumProjLengthExceeded::kMessageId = IDS_ERR_MAX_PROJECT_LENGTH;
const UINT ClErrCommonComponentsMissing::kMessageId = IDS_ERR_COMMON_COMPONENTS;
const UINT ClErrNoStoredScenes::kMessageId = IDS_ERR_NO_STORED_SCENES;
const UINT ClErrProjectOpen::kMessageId = IDS_ERR_PROJECT_OPEN;

void ClThrowOutOfMemory() { throw ClErrOutOfMemory(); }

ClException::ClException() : m_text(ClString::NoBlock{}) {}

// The derived constructor has to set the message afterwards; until then the id is 0 and the text
// empty.
ClException::ClException(NoMessage) : m_text(ClString::NoBlock{}) {}

// The fixed text is copied as a pointer and the mark is shared, so reporting a copy also uses up
// the original's report.
ClException::ClException(const ClException& other)
    : m_messageId(other.m_messageId),
      m_text(other.m_text),
      m_fixedText(other.m_fixedText),
      m_reportMark(other.m_reportMark) {}

ClException& ClException::operator=(const ClException& other) {
  if (this != &other) {
    m_messageId = other.m_messageId;
    // Copied, then moved in: copying a text-less string takes no memory.
    m_text = ClString(other.m_text);
    m_fixedText = other.m_fixedText;
    m_reportMark = other.m_reportMark;
  }
  return *this;
}

ClException::~ClException() = default;

// The arguments must match the placeholders of the string-table text in number and type, which the
// compiler cannot check here. Texts go in as const char*, not as ClString.
void ClException::SetMessage(UINT id, ...) {
  va_list arguments;
  va_start(arguments, id);
  SetMessageV(id, arguments);
  va_end(arguments);
}

void ClException::SetMessageV(UINT id, va_list arguments) {
  m_messageId = id;
  // GetText prefers the fixed text, so a leftover pointer would hide the new message.
  m_fixedText = nullptr;
  ClString format;
  // Id 0 borrows the initialization text, but m_messageId stays 0. If the string is missing, id
  // 0x1F gives "1f" padded with spaces to eight places.
  if (format.LoadString(id ? id : IDS_ERR_INITIALIZATION))
    m_text.FormatV(format.GetText(), arguments);
  else
    m_text.Format("Unknown Error Value: %8x", id);
}

// Only the pointer is kept, so the text must outlive the exception and its copies.
void ClException::SetFixedMessage(UINT id, const char* text) {
  m_messageId = id;
  m_fixedText = text;
}

void ClException::Report(HWND owner) const {
  // exchange returns the earlier value: the first report gets false and goes on, later ones get
  // true and stop. Being one atomic step, it lets just one of two simultaneous reports through.
  if (m_reportMark && m_reportMark->exchange(true)) return;
  // Loaded once into a local, so a handler changed meanwhile cannot come between the test and the
  // call.
  if (const ReportHandler handler = g_reportHandler.load())
    handler(owner, *this);
  else
    std::fprintf(stderr, "%s\n", GetText());
}

// A null handler sends reports back to the standard error stream.
void ClException::SetReportHandler(ReportHandler handler) { g_reportHandler.store(handler); }

ClErrOutOfMemory::ClErrOutOfMemory() : ClErrSystem(NoMessage{}) {
  SetFixedMessage(IDS_ERR_OUT_OF_MEMORY, kOutOfMemoryText);
}

ClErrProjectEntry::ClErrProjectEntry(Kind kind, const char* name, int number) : ClErrResource(NoMessage{}) {
  // A picture or sound without a name falls back to its number: kSound with "" and 3 gives the
  // entry message for 3.
  if (kind == kOther || !name || !*name)
    SetMessage(IDS_ERR_PROJECT_ENTRY, number);
  else
    SetMessage(kind == kSound ? IDS_ERR_PROJECT_SOUND : IDS_ERR_PROJECT_PICTURE, name);
}

ClErrProjectOpen::ClErrProjectOpen(const char* path, const char* reason) : ClErrFile(NoMessage{}) {
  SetMessage(kMessageId, path ? path : "", reason ? reason : "");
}

namespace {

UINT ReasonTextId(ClErrPictureUnusable::Reason reason) {
  switch (reason) {
    case ClErrPictureUnusable::kMissing:
      return IDS_PICTURE_MISSING;
    case ClErrPictureUnusable::kNotDecodable:
      return IDS_PICTURE_NOT_DECODABLE;
    case ClErrPictureUnusable::kNotReadable:
      return IDS_PICTURE_NOT_READABLE;
    case ClErrPictureUnusable::kReaderFailed:
      return IDS_PICTURE_READER_FAILED;
    case ClErrPictureUnusable::kNoMemory:
      return IDS_PICTURE_NO_MEMORY;
  }
  // Reached only by a value outside the enum, which is treated as undecodable.
  return IDS_PICTURE_NOT_DECODABLE;
}

}  // namespace

// The kMessageId inherited here is still that of the missing reader; GetMessageId returns the id
// set below.
ClErrPictureReaderUnusable::ClErrPictureReaderUnusable(const char* path, Cause cause)
    : ClErrPictureReaderMissing(NoMessage{}), m_cause(cause) {
  const UINT causeId = cause == kNoLimits   ? IDS_PICTURE_READER_NO_LIMITS
                       : cause == kNoFilter ? IDS_PICTURE_READER_NO_FILTER
                                            : IDS_PICTURE_READER_NOT_STARTED;
  ClString why;
  // Without the cause's text the message still names the path.
  if (!why.LoadString(causeId)) why = "";
  SetMessage(IDS_ERR_PICTURE_READER_UNUSABLE, path ? path : "", why.GetText());
}

ClErrPictureUnusable::ClErrPictureUnusable(Reason reason, const char* path)
    : ClErrBitmapLoadFile(NoMessage{}), m_reason(reason), m_name(path ? path : "") {
  Compose();
}

ClErrPictureUnusable::ClErrPictureUnusable(Reason reason, int place)
    : ClErrBitmapLoadFile(NoMessage{}), m_reason(reason) {
  ClString format;
  // If the string is missing the name stays empty, and the message is composed all the same.
  if (format.LoadString(IDS_PICTURE_PLACE)) m_name.Format(format.GetText(), place);
  Compose();
}

// Needs m_reason and m_name set beforehand. The reason text is loaded even for kMissing, whose
// message leaves it out, so that GetReasonText can return it.
void ClErrPictureUnusable::Compose() {
  m_reasonText.LoadString(ReasonTextId(m_reason));
  if (m_reason == kMissing)
    SetMessage(IDS_ERR_BITMAP_LOAD_FILE, m_name.GetText());
  else
    SetMessage(IDS_ERR_PICTURE_UNUSABLE, m_name.GetText(), m_reasonText.GetText());
}

ClErrEditorNeedsPicture::ClErrEditorNeedsPicture(const char* name, const char* reason) : ClErrBitmap(NoMessage{}) {
  SetMessage(IDS_ERR_EDITOR_NEEDS_PICTURE, name ? name : "", reason ? reason : "");
}
