// A skinned dialog of 40 controls of eight kinds made, painted and
// destroyed, against the same 40 plain Qt widgets built, grabbed and
// deleted in the same process. Goal: at most 1.5 times the peer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win/win.h"
#include "ui/tui/tui_dialog.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_window_class.h"

namespace {

// Times a skinned dialog made from an in-memory template against a plain Qt window with a matching
// grid of widgets. FortyControls writes the template bytes once, before timing; each iteration
// then creates, shows, paints and destroys the dialog. The Qt side does the same work with
// PlainWidget, show, grab and delete. Both sides take their layout from the constants below, and a
// kind's index selects its column, its entry in kControlKinds and its case in PlainWidget, so
// these must change together.
constexpr int kKinds = 8;
constexpr int kPerKind = 5;
constexpr short kCellWidth = 60;
constexpr short kCellHeight = 14;
constexpr short kGap = 4;
// One gap before each column and one after the last: 8 * 64 + 4 = 516 units wide, and by the same
// rule 5 * 18 + 4 = 94 high.
constexpr int kDialogWidthUnits = kKinds * (kCellWidth + kGap) + kGap;
constexpr int kDialogHeightUnits = kPerKind * (kCellHeight + kGap) + kGap;

struct Kind {
  const char* className;
  DWORD style;
};
// The order must match the cases in PlainWidget. The two Button entries differ by style alone.
const Kind kControlKinds[kKinds] = {
    {"Button", BS_PUSHBUTTON}, {"Button", BS_AUTOCHECKBOX},    {"Edit", WS_BORDER},      {"Static", SS_LEFT},
    {"ListBox", WS_BORDER},    {"ComboBox", CBS_DROPDOWNLIST}, {"msctls_trackbar32", 0}, {"msctls_progress32", 0}};

// Widens each byte to a 16-bit unit, low byte first, which is right for ASCII text. The
// terminating zero is written before the loop ends, so "Item" takes 10 bytes and an empty string
// 2.
void AppendText(std::vector<uint8_t>& bytes, const char* text) {
  for (const char* c = text;; ++c) {
    const uint16_t unit = static_cast<unsigned char>(*c);
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
    if (!*c) break;
  }
}

// Copies the object's bytes as they lie in memory, without alignment padding, so T must be
// trivially copyable.
template <typename T>
void AppendRaw(std::vector<uint8_t>& bytes, const T& value) {
  const auto* raw = reinterpret_cast<const uint8_t*>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// A classic template with the forty controls in eight columns.
std::vector<uint8_t> FortyControls() {
  std::vector<uint8_t> bytes;
  // The item count must equal the number of items appended below, here 40. DS_SETFONT promises
  // that a point size and a typeface follow the title.
  DLGTEMPLATE header{
      WS_POPUP | WS_CAPTION | DS_SETFONT, 0, kKinds * kPerKind, 0, 0, kDialogWidthUnits, kDialogHeightUnits};
  AppendRaw(bytes, header);
  AppendRaw(bytes, uint16_t{0});  // menu
  AppendRaw(bytes, uint16_t{0});  // class
  AppendText(bytes, "Forty");
  AppendRaw(bytes, uint16_t{8});
  AppendText(bytes, "MS Sans Serif");
  WORD id = 1000;
  for (int kind = 0; kind < kKinds; ++kind) {
    for (int row = 0; row < kPerKind; ++row) {
      // An item must start on a four-byte boundary, while the strings before it can end on any
      // even offset: a size of 46 is padded to 48, and 48 stays as it is.
      bytes.resize((bytes.size() + 3) & ~size_t{3}, 0);
      DLGITEMTEMPLATE item{WS_CHILD | WS_VISIBLE | kControlKinds[kind].style,
                           0,
                           static_cast<short>(kGap + kind * (kCellWidth + kGap)),
                           static_cast<short>(kGap + row * (kCellHeight + kGap)),
                           kCellWidth,
                           kCellHeight,
                           id++};
      AppendRaw(bytes, item);
      AppendText(bytes, kControlKinds[kind].className);
      AppendText(bytes, "Item");
      AppendRaw(bytes, uint16_t{0});  // no creation data
    }
  }
  return bytes;
}

void BM_SkinnedDialogFortyControls(benchmark::State& state) {
  if (!TUIEnsureInitialized(0)) {
    state.SkipWithError("no skinned-UI library: run from the build's bin folder");
    return;
  }
  const std::vector<uint8_t> bytes = FortyControls();
  // Points into the vector, which must stay alive and unchanged while dialogs are made from it.
  const auto* dialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(bytes.data());
  for (auto _ : state) {
    CTUIDialog dialog;
    if (!dialog.CreateIndirectDefault(dialogTemplate, nullptr, nullptr)) {
      state.SkipWithError("the dialog was not made");
      break;
    }
    ::ShowWindow(dialog.m_hWnd, SW_SHOW);
    ::RedrawWindow(dialog.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Destruction is inside the loop, so its cost counts, as the delete does on the Qt side.
    dialog.DestroyWindow();
  }
}
BENCHMARK(BM_SkinnedDialogFortyControls)->Unit(benchmark::kMillisecond);

// The parent owns the returned widget and deletes it. An index past the listed cases gives a
// progress bar.
QWidget* PlainWidget(int kind, QWidget* parent) {
  switch (kind) {
    case 0:
      return new QPushButton("Item", parent);
    case 1:
      return new QCheckBox("Item", parent);
    case 2:
      return new QLineEdit("Item", parent);
    case 3:
      return new QLabel("Item", parent);
    case 4:
      return new QListWidget(parent);
    case 5:
      return new QComboBox(parent);
    case 6:
      return new QSlider(Qt::Horizontal, parent);
    default:
      return new QProgressBar(parent);
  }
}

void BM_PlainQtFortyWidgets(benchmark::State& state) {
  TUIInitControls(0);  // the window layer makes the application object
  // Turns dialog units into pixels, giving a window of 1032 x 188.
  constexpr int kPixelsPerUnit = 2;
  for (auto _ : state) {
    auto* window = new QWidget;
    window->resize(kDialogWidthUnits * kPixelsPerUnit, kDialogHeightUnits * kPixelsPerUnit);
    for (int kind = 0; kind < kKinds; ++kind)
      for (int row = 0; row < kPerKind; ++row) {
        QWidget* widget = PlainWidget(kind, window);
        widget->setGeometry((kGap + kind * (kCellWidth + kGap)) * kPixelsPerUnit,
                            (kGap + row * (kCellHeight + kGap)) * kPixelsPerUnit, kCellWidth * kPixelsPerUnit,
                            kCellHeight * kPixelsPerUnit);
      }
    window->show();
    // Renders the window and its children into a pixmap at once, so painting is timed without
    // running an event loop.
    benchmark::DoNotOptimize(window->grab());
    delete window;
  }
}
BENCHMARK(BM_PlainQtFortyWidgets)->Unit(benchmark::kMillisecond);

}  // namespace
