#include "app/main_state.h"

#include <array>

#include "platform/paint.h"
#include "platform/window.h"

MainWindowRecord MainWindow = {};
uint8_t iaActivated = 1;
uint8_t skipRescanOnce = 1;
uint8_t highlightShown = 0;
uint8_t radicalTableOpen = 0;

namespace {

constexpr std::array<uint16_t, kPaneControlCount> MainPaneControls() {
  std::array<uint16_t, kPaneControlCount> c{};
  c[kPaneInputField] = kMainInputField;
  c[kPaneFirstButtonRow] = kMainFirstToolButton;
  c[kPaneFirstRowCapacity] = kMainFirstRowButtons;
  c[kPaneSecondButtonRow] = kMainSecondToolButton;
  c[kPaneSecondRowCapacity] = kMainSecondRowButtons;
  c[kPaneContent] = kMainDefinition;
  c[kPaneList] = kMainResultsList;
  c[kPaneListSplitter] = kMainListDivider;
  c[kPaneInputSplitter] = kMainInputDivider;
  c[kPaneInputButton1] = kMainInputModeButton;
  c[kPaneCandidateGrid] = kMainCandidateGrid;
  // Input buttons 2-6 in their order.
  c[kPaneInputButton2] = kMainBoxOptionButton;
  c[kPaneInputButton2 + 1] = kMainRecognizeButton;
  c[kPaneInputButton2 + 2] = kMainClearInkButton;
  c[kPaneInputButton2 + 3] = kMainUndoStrokeButton;
  c[kPaneInputButton6] = kMainBackspaceButton;
  c[kPaneCaptureBox] = kMainWritingBox;
  c[kPaneSelector] = kMainRadicalSelector;
  c[kPaneComboBox] = kMainStrokeCombo;
  c[kPaneKeyboardGrid] = kMainKeyboardGrid;
  c[kPaneKeyboardButton1] = kMainKeyboardE;
  c[kPaneKeyboardButton1 + 1] = kMainKeyboardP;
  c[kPaneKeyboardButton1 + 2] = kMainKeyboardZ;
  return c;
}

}  // namespace

const std::array<uint16_t, kPaneControlCount> kMainPaneControls = MainPaneControls();

void RelayoutMainWindow() {
  if (MainWindow.window && MainWindow.relayout) MainWindow.relayout(MainWindow.window, false);
}

HWND Child(int id) { return MainWindow.window ? GetDlgItem(MainWindow.window, id) : nullptr; }

void Repaint(HWND window, bool erase) {
  if (!window) return;
  InvalidateRect(window, nullptr, erase ? TRUE : FALSE);
  if (HWND parent = GetParent(window)) UpdateWindow(parent);
  UpdateWindow(window);
}
