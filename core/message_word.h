// The word and the options that name a message of the program's message box
// (ClMessageBox::Run, ClModule::ShowRememberedMessage).
//
// The word: bits 0-15 the string id of the text, bits 16-19 the category
// (any value past the named ones: the application title as caption and no
// picture), then one bit per button. The options: bit 0 no check box (and
// no remembered answer), bits 4-7 the default button.
#pragma once

#include "platform/types.h"

namespace message_word {

inline constexpr UINT kTextMask = 0xFFFF;
inline constexpr UINT kCategoryShift = 16;
inline constexpr UINT kCategoryMask = 0xF;

// Categories: the caption and picture.
inline constexpr UINT kQuestion = 0u << kCategoryShift;
inline constexpr UINT kWarning = 1u << kCategoryShift;
inline constexpr UINT kError = 2u << kCategoryShift;
inline constexpr UINT kInfo = 3u << kCategoryShift;
inline constexpr UINT kGuide = 4u << kCategoryShift;

// Buttons.
inline constexpr UINT kOkButton = 1u << 20;
inline constexpr UINT kCancelButton = 1u << 21;
inline constexpr UINT kYesButton = 1u << 22;
inline constexpr UINT kNoButton = 1u << 23;
inline constexpr UINT kAbortButton = 1u << 24;
inline constexpr UINT kRetryButton = 1u << 25;
inline constexpr UINT kIgnoreButton = 1u << 26;
inline constexpr UINT kHelpButton = 1u << 28;
inline constexpr UINT kDetailsButton = 1u << 29;
// The buttons that answer: a word with none of them shows OK.
inline constexpr UINT kAnswerButtons =
    kOkButton | kCancelButton | kYesButton | kNoButton | kAbortButton | kRetryButton | kIgnoreButton;

constexpr UINT TextId(UINT word) { return word & kTextMask; }
constexpr UINT Category(UINT word) { return word >> kCategoryShift & kCategoryMask; }

}  // namespace message_word

namespace message_options {

inline constexpr UINT kNoCheckBox = 0x1;

// The default button, in place of the one the box would choose.
inline constexpr UINT kDefaultButtonShift = 4;
inline constexpr UINT kDefaultButtonMask = 0xF;
inline constexpr UINT kDefaultOk = 1u << kDefaultButtonShift;
inline constexpr UINT kDefaultCancel = 2u << kDefaultButtonShift;
inline constexpr UINT kDefaultYes = 3u << kDefaultButtonShift;
inline constexpr UINT kDefaultNo = 4u << kDefaultButtonShift;
inline constexpr UINT kDefaultAbort = 5u << kDefaultButtonShift;
inline constexpr UINT kDefaultRetry = 6u << kDefaultButtonShift;
inline constexpr UINT kDefaultIgnore = 7u << kDefaultButtonShift;

}  // namespace message_options
