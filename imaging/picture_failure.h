// Why a picture file or block gave no picture: what the caller tells the
// user, and whether trying the same bytes again can help.
#pragma once

enum ClPictureFailure : int {
  PICTURE_LOADED = 0,
  // These bytes are no picture the program can read: an unknown or damaged
  // file, one refused for its size, or one that stops the picture reader
  // (a crash, a limit it passed). The same bytes fail the same way again.
  PICTURE_NOT_DECODABLE,
  // The file could not be opened or read to its end: gone, not a regular
  // file, no permission, a read error, or cut short while it was read.
  PICTURE_NOT_READABLE,
  // The picture reader could not be started or did not answer in time (a
  // machine short of processes or busy).
  PICTURE_READER_FAILED,
  // The program found no memory for the picture.
  PICTURE_NO_MEMORY,
  // The user cancelled the load.
  PICTURE_CANCELLED,
};

// Whether the failure belongs to the bytes themselves: only then is it
// worth remembering against them instead of trying again.
constexpr bool IsFailureOfTheBytes(ClPictureFailure failure) { return failure == PICTURE_NOT_DECODABLE; }

// Stores the outcome where the caller asked for it (`failure` may be null);
// whether the picture loaded.
inline bool ReportPictureOutcome(ClPictureFailure outcome, ClPictureFailure* failure) {
  if (failure) *failure = outcome;
  return outcome == PICTURE_LOADED;
}
