/*
 * Builds the main window's children once and then places them on every layout pass.
 * CreateMainWindowChildren registers the control classes and builds the two image lists. It then
 * creates every child at the origin, mostly at zero size, and adds the menu bar last, which
 * shrinks the window so it ends above the bar. LayoutMainWindow turns the client rectangle into
 * layout units by the DPI factor and lets the pane layout move the children through
 * MainWindow.sink. It then brings fonts, the tool bar and, when the engine gave the input section
 * a place, that section and its divider ranges up to date. MainWindow is the state both share:
 * relayout points back at LayoutMainWindow, and lastClient lets a repeated WM_SIZE return early.
 */
#include "app/main_layout.h"

#include <cstring>
#include <vector>

#include "app/app_seams.h"
#include "app/main_input.h"
#include "app/main_state.h"
#include "app/main_toolbar.h"
#include "app/tool_buttons.h"
#include "engine/lookup_session.h"
#include "engine/preferences.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/imagelist.h"
#include "platform/paint.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "resources/menus.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_classes.h"
#include "toolkit/control_field.h"
#include "toolkit/control_grid.h"
#include "toolkit/control_list.h"
#include "toolkit/control_resizer.h"
#include "toolkit/control_selector.h"
#include "toolkit/control_taphold.h"
#include "toolkit/ui_scale.h"

namespace {

// Pure green is the transparent colour of every tool picture.
constexpr COLORREF kMaskGreen = 0x00FF00;
// The menu bar keeps its height here for the screens that hide and show it.
constexpr const WCHAR* kOldMenuHeightProp = u"SorviOldMenuHeightProp";
// Owner-drawn look of the keyboard-layout push buttons.
constexpr WPARAM kPushButtonStyle = 0xF00;

// Font sizes of the children's create records (the engine scales them).
constexpr uint16_t kInputFieldSize = 18;
constexpr uint16_t kDefinitionSize = 14;
constexpr uint16_t kListSize = 14;
constexpr uint16_t kCandidateGridSize = 19;
constexpr uint16_t kKeyboardGridSize = 14;

// A child's control id travels in the HMENU argument of CreateWindowExW; the int goes through
// intptr_t so that it widens before it becomes a pointer.
HMENU IdOf(int id) { return reinterpret_cast<HMENU>(static_cast<intptr_t>(id)); }

// Only WS_CHILD is forced, so a child stays hidden unless `style` adds WS_VISIBLE; x and y are
// always 0, and the layout pass gives each child its place and size. `params` reaches the control
// class as its create record.
HWND CreateChild(HWND parent, const WCHAR* className, int id, DWORD style, DWORD exStyle, int width, int height,
                 void* params) {
  return CreateWindowExW(exStyle, className, u"", WS_CHILD | style, 0, 0, width, height, parent, IdOf(id), AppInstance,
                         params);
}

// The mode button's picture follows the input-kind preference: 1 gives radicals and 2 the
// keyboard. Any other value gives handwriting, whose picture depends on the Latin-icons
// preference; without it, a nonzero display mode gives the traditional Han picture.
int InputModeImage() {
  switch (AppPref(kPrefInputKind)) {
    case 1:
      return kToolImageRadicals;
    case 2:
      return kToolImageKeyboard;
    default:
      if (AppPref(kPrefLatinIcons)) return kToolImageHandwriting;
      return AppPref(kPrefDisplayMode) ? kToolImageHandwritingHanTraditional : kToolImageHandwritingHan;
  }
}

// Places a divider's drag range, in pixels, and raises it above the panes.
void PlaceDivider(HWND window, int id, int32_t input) {
  HWND divider = GetDlgItem(window, id);
  if (!divider) return;
  int32_t low = 0, high = 0;
  // The limits come in layout units and are multiplied by dpiFactor to give pixels: limits 20..80
  // at factor 3 become 60..240. Callers pass 1 for the input divider and 0 for the list divider.
  GetSplitterLimits(input, &low, &high);
  const int32_t factor = AppContextPointer->dpiFactor;
  SendMessageW(divider, kResizerSetLimits, static_cast<WPARAM>(low * factor), static_cast<LPARAM>(high * factor));
  // SWP_NOMOVE and SWP_NOSIZE change only the Z order, so the place the pane layout gave the
  // divider is kept.
  SetWindowPos(divider, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CreateMenuBar(HWND window) {
  SHMENUBARINFO info{};
  info.cbSize = SHMENUBARINFO_DEVICE_SIZE;
  info.hwndParent = window;
  // The menu bar resource is chosen by the OS-generation flag in the app context.
  info.nToolBarId = AppContextPointer->osAtLeast5 ? kMenuBarNewId : kMenuBarOldId;
  info.hInstRes = AppInstance;
  // Cleared first, so a failed creation leaves menuBar null rather than keeping an older handle.
  MainWindow.menuBar = nullptr;
  if (!SHCreateMenuBar(&info) || !info.hwndMB) return;
  MainWindow.menuBar = info.hwndMB;
  RECT bar{}, own{};
  GetWindowRect(info.hwndMB, &bar);
  GetWindowRect(window, &own);
  // The window ends where the bar begins.
  if (own.bottom > bar.top)
    SetWindowPos(window, nullptr, 0, 0, own.right - own.left, bar.top - own.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetPropW(info.hwndMB, kOldMenuHeightProp, reinterpret_cast<HANDLE>(static_cast<intptr_t>(bar.bottom - bar.top)));
}

// A masked list of `count` bitmaps of `size` pixels; pure green is
// transparent. A bitmap that is missing leaves its index empty, so that the
// indexes after it still match.
HIMAGELIST BuildImageList(const UINT* ids, int count, int size) {
  // Null ids or a size of zero or less give no list. `count` is only the initial capacity passed
  // to ImageList_Create, and the loop adds exactly `count` images.
  if (!ids || size <= 0) return nullptr;
  HIMAGELIST list = ImageList_Create(size, size, ILC_MASK | ILC_COLOR24, count, 0);
  if (!list) return nullptr;
  ImageList_SetBkColor(list, CLR_NONE);
  for (int i = 0; i < count; ++i) {
    HBITMAP bitmap = LoadBitmapW(AppInstance, MAKEINTRESOURCEW(ids[i]));
    if (!bitmap) {
      // A solid green 32-bit bitmap of size by size pixels is masked out completely and so keeps
      // the index empty; size 16 needs 256 pixels.
      const std::vector<uint32_t> green(static_cast<size_t>(size) * static_cast<size_t>(size), kMaskGreen);
      bitmap = CreateBitmap(size, size, 1, 32, green.data());
    }
    ImageList_AddMasked(list, bitmap, kMaskGreen);
    // ImageList_AddMasked copies the picture into the list, so the bitmap is deleted straight
    // after, whether it was loaded or built.
    DeleteObject(bitmap);
  }
  return list;
}

}  // namespace

// This must run before any layout pass. It sets MainWindow.window and relayout, and the image
// lists have to exist before the tool buttons take pictures from them. The sink made here is
// rebuilt on every LayoutMainWindow call.
void CreateMainWindowChildren(HWND window) {
  AppContext* app = AppContextPointer;
  RegisterControlClasses(AppInstance);
  MainWindow.window = window;
  MainWindow.relayout = LayoutMainWindow;
  ToolButtonImages =
      BuildImageList(ToolBitmapIds(app->iconSize), kToolImageCount, static_cast<int>(app->iconSize));
  MainWindow.smallImages =
      BuildImageList(SmallBitmapIds(app->iconSize), kSmallImageCount, SmallImageSize(app->iconSize));
  MainWindow.sink = MakeMainWindowSink(window, kMainPaneControls.data());

  FieldCreateParams input{};
  input.fontSlot = app->fontId;
  input.fontSize = kInputFieldSize;
  input.editable = 1;
  input.singleLine = 1;
  MainWindow.inputField =
      CreateChild(window, kFieldClassName, kMainInputField, WS_BORDER | WS_TABSTOP, 0, 0, 0, &input);

  FieldCreateParams definition{};
  definition.fontSlot = app->fontId;
  definition.fontSize = kDefinitionSize;
  MainWindow.definition = CreateChild(window, kFieldClassName, kMainDefinition, WS_VSCROLL, 0, 0, 0, &definition);

  // Buttons in this id range start with image -1, so no picture is chosen for them here.
  for (int id = kMainFirstToolButton; id <= kMainLastToolButton; ++id)
    CreateToolButton(window, id, ToolButtonImages, -1, false);
  // The mode button starts with a handwriting picture; LayoutMainWindow sets the real one from
  // InputModeImage once the input section has a place.
  const bool latin = AppPref(kPrefLatinIcons) != 0;
  CreateToolButton(window, kMainInputModeButton, ToolButtonImages,
                   latin ? kToolImageHandwriting : kToolImageHandwritingHan, false);
  CreateToolButton(window, kMainBoxOptionButton, ToolButtonImages,
                   AppPref(kPrefWritingBoxOption) ? kToolImageBoxOn : kToolImageBoxOff, false);
  CreateToolButton(window, kMainRecognizeButton, ToolButtonImages,
                   latin ? kToolImageRecognize : kToolImageRecognizeHan, false);
  CreateToolButton(window, kMainClearInkButton, ToolButtonImages, kToolImageClear, false);
  CreateToolButton(window, kMainUndoStrokeButton, ToolButtonImages, kToolImageUndo, false);
  CreateToolButton(window, kMainBackspaceButton, ToolButtonImages, kToolImageBackspace, false);

  CreateChild(window, kResizerClassName, kMainListDivider, 0, 0, 0, 0, nullptr);
  CreateChild(window, kResizerClassName, kMainInputDivider, 0, 0, 0, 0, nullptr);

  GridCreateParams candidates{};
  candidates.fontSlot = app->fontId;
  candidates.fontSize = kCandidateGridSize;
  candidates.frame = 1;
  CreateChild(window, kGridClassName, kMainCandidateGrid, WS_VSCROLL, 0, 0, 0, &candidates);
  GridCreateParams keyboard{};
  keyboard.fontSlot = app->fontId;
  keyboard.fontSize = kKeyboardGridSize;
  CreateChild(window, kGridClassName, kMainKeyboardGrid, 0, 0, 0, 0, &keyboard);

  // Three captioned buttons take consecutive ids starting at kMainKeyboardE. Unlike the other
  // children, their size is fixed here, scaled by DPI from 15 by 16.
  static constexpr const WCHAR* kLayoutCaptions[] = {u"E", u"P", u"Z"};
  for (int i = 0; i < 3; ++i) {
    HWND button = CreateWindowExW(WS_EX_NOACTIVATE, u"BUTTON", kLayoutCaptions[i], WS_CHILD, 0, 0, ScaleByDpi(15),
                                  ScaleByDpi(16), window, IdOf(kMainKeyboardE + i), AppInstance, nullptr);
    SendMessageW(button, BM_SETSTYLE, kPushButtonStyle, 0);
  }

  CreateChild(window, kCaptureboxClassName, kMainWritingBox, 0, 0, 0, 0, nullptr);
  HWND selector =
      CreateChild(window, kSelectorClassName, kMainRadicalSelector, 0, 0, ScaleByDpi(24), ScaleByDpi(24), nullptr);
  // The radical selector starts in toggle mode and is given the stored radical preference.
  SendMessageW(selector, kSelectorSetMode, kSelectorToggle, 0);
  SendMessageW(selector, kSelectorInput, static_cast<WPARAM>(AppPref(kPrefRadicalChar)), 0);
  CreateChild(window, u"COMBOBOX", kMainStrokeCombo, WS_VSCROLL | CBS_DROPDOWNLIST, 0, ScaleByDpi(36), ScaleByDpi(120),
              nullptr);

  ListCreateParams list{};
  uint32_t rows = 0;
  // The results list is created with the session's current row count, so it can draw its rows
  // before any update notice arrives.
  LookupGetCounts(app->lookupSession, &rows, nullptr);
  list.itemCount = rows;
  list.fontSlot = app->fontId;
  list.fontSize = kListSize;
  list.border = 1;
  MainWindow.resultsList = CreateChild(window, kListClassName, kMainResultsList, WS_VSCROLL, 0, 0, 0, &list);

  CreateMenuBar(window);
  SetFocus(MainWindow.inputField);
  // The tray-icon seam is optional and is skipped when it is unset.
  if (AppSeams.addTrayIcon) AppSeams.addTrayIcon(window);
}

// A button preference of 0 gives no button and outer 0. Otherwise outer is 1 when exactly one of
// two things holds: the preference is 2, or the top bar runs from the right. For example, 2 with a
// right-hand bar gives 0, and 1 with a right-hand bar gives 1.
void UpdateInputFieldMode() {
  const int32_t button = AppPref(kPrefExtraButton);
  const LPARAM outer = button ? ((button == 2) != (AppPref(kPrefTopBarFromRight) != 0)) : 0;
  SendMessageW(MainWindow.inputField, kFieldSetButton, button != 0, outer);
}

void LayoutMainWindow(HWND window, bool fromSize) {
  AppContext* app = AppContextPointer;
  AppMainWindow = window;
  // The handwriting timer is cancelled on every call, even when the size check below returns
  // early.
  KillTimer(window, kHandwritingTimer);
  RECT client{};
  GetClientRect(window, &client);
  // The check compares the bytes of the client rectangle with the last one; a call with fromSize
  // false always lays out.
  if (fromSize && std::memcmp(&client, &MainWindow.lastClient, sizeof client) == 0) return;
  MainWindow.lastClient = client;
  // A dpiFactor of 0 falls back to 3. Units are pixels divided by the factor, so a 480 by 640
  // client at factor 2 gives 240 by 320 units, and the screen size is reduced the same way.
  const int32_t factor = app->dpiFactor ? app->dpiFactor : 3;
  const PaneRect units{0, 0, (client.right - client.left) / factor, (client.bottom - client.top) / factor};
  const PaneRect screen{0, 0, GetSystemMetrics(SM_CXSCREEN) / factor, GetSystemMetrics(SM_CYSCREEN) / factor};
  // The sink is rebuilt before every pass, as at creation.
  MainWindow.sink = MakeMainWindowSink(window, kMainPaneControls.data());
  LayoutMainPanes(app->engine, &MainWindow.sink, units, screen);

  // Either pane can host the embedded writing box (see WritingBoxWindow), so both get the clear
  // message and the ink message.
  for (HWND pane : {MainWindow.resultsList, MainWindow.definition}) {
    SendMessageW(pane, kCaptureboxClear, 0, 0);
    SendMessageW(pane, kSetInkMessage, 0, 0);
  }
  UpdateInputFieldMode();
  RefreshToolBar();

  // The nested AppPref first reads a flag preference and then the size preference that the flag
  // selects: with the own-size flag on, the definition uses kPrefChineseOwnSize.
  SendMessageW(MainWindow.definition, kFieldSetFont, app->fontId,
               AppPref(AppPref(kPrefEnlargeWithOwnSize) ? kPrefChineseOwnSize : kPrefChineseSize));
  SendMessageW(MainWindow.resultsList, kListSetFont, app->fontId,
               AppPref(AppPref(kPrefListOwnSizeOn) ? kPrefListOwnSize : kPrefListFontSize));

  bool inputLaid = false, listShown = false;
  // The engine reports whether the input section got a place and whether the list pane is shown;
  // the input controls and dividers are touched only in those cases.
  GetPaneLayoutFlags(app->engine, &inputLaid, &listShown);
  if (inputLaid) {
    RefillInputSection();
    SetButtonImage(GetDlgItem(window, kMainInputModeButton), InputModeImage(), false);
    PlaceDivider(window, kMainInputDivider, 1);
    if (listShown) {
      int32_t low = 0, high = 0;
      GetSplitterLimits(0, &low, &high);
      // Equal limits mean the list divider has no room to move, so its range is left unset.
      if (low != high) PlaceDivider(window, kMainListDivider, 0);
    }
  }
  InvalidateRect(window, nullptr, TRUE);
  SetFocus(MainWindow.inputField);
}
