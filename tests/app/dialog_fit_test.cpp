// Every dialog template of the program, shown the way the program shows it
// (full screen under the task bar above its menu bar, as a page of a
// property sheet, or at its own size), keeps every control it shows within
// reach on the portrait and the landscape screen: inside the client area
// across, and inside it up and down once the dialog is scrolled there.
// A control taller than the whole client area (the pop-up's definition in
// landscape) scrolls its own text: it counts as had when the dialog can
// bring its top into view. On the portrait screen, which the templates are
// made for, no dialog shows a scroll bar. One table holds every template; a
// template the table lacks fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/choose_color.h"
#include "platform/dialog.h"
#include "platform/propsheet.h"
#include "platform/scrollbar.h"
#include "platform/shell.h"
#include "resources/advanced_settings_dialogs.h"
#include "resources/card_dialogs.h"
#include "resources/category_dialogs.h"
#include "resources/char_info_dialogs.h"
#include "resources/dict_dialogs.h"
#include "resources/flash_dialogs.h"
#include "resources/flash_session_dialogs.h"
#include "resources/input_dialogs.h"
#include "resources/popup_dialogs.h"
#include "resources/preference_dialogs.h"
#include "resources/reader_dialogs.h"
#include "resources/transfer_dialogs.h"
#include "tests/app/main_window_fixture.h"

namespace {

// The property sheet's template id in the dialog hooks (platform/dialog_internal.h).
constexpr int kPropertySheetTemplateId = -3;

enum class Host {
  kFull,   // SHInitDialog full screen with Done and the empty menu bar (0x2D)
  kPage,   // a page of a property sheet
  kOwn,    // at its template's size (centred or placed), no sizing
  kColor,  // Choose Color, with its own procedure: the picker fills the page
};

struct Screen {
  const char* name;
  int width, height, dpi;
  bool scrolls;  // the templates, made for portrait, may need their scroll bar
};

// Every template the resources register, by how it is shown.
std::map<int, Host> Hosts() {
  std::map<int, Host> hosts;
  const int pages[] = {
      kCharDetailsDialog, kCharDetailsMissingDialog, kStrokeOrderDialog, kStrokeOrderMissingDialog, kCompoundsDialog,
      1400, 1420, 1440, 1461, 1462, 1463,  // the input sheet's pages
      kCardTextPageId, kCardStatsPageId, kScoringPageId, kDisplayPageId, kControlsPageId, kCardsPageId, kTestsPageId,
      kTestSetupPageId, kCardFilterPageId, kCategoriesPageId,
  };
  const int own[] = {
      kPopupDialog, kPopupDialogWithLine, kNewDictDialog, kSplitCategoryDialogId, kListNameDialogId,
      1520, 1800, 1840,  // the reader's Jump To, New Bookmark and definition pop-up
  };
  const int full[] = {
      kManageDictsDialog, kConfigureDictDialog, kAboutDialog, 2900,  // the entry editor
      1500, 1540, 1820,  // the reader's start dialog, its window and Manage Bookmarks
      kDisplayPanelDialog, kFontsPanelDialog, kQueryPanelDialog, kResultsPanelDialog, kInputPanelDialog,
      kLayoutPanelDialog, kToolbarPanelDialog, kButtonActionsPanelDialog, kStylusActionsPanelDialog,
      kFlashcardsPanelDialog, kExternalPanelDialog, kMiscPanelDialog, kToolButtonSetupDialog, kKeySetupDialog,
      kFlashHubDialogId, kSessionFieldsDialogId, kScoreRangesDialogId, kProfilesDialogId, kScorefilesDialogId,
      kScoreParametersDialogId, kChooseDictsDialogId, kCategoryPickerDialogId, kOrganizeDialogId,
      kManageCategoriesDialogId, kManageCardsDialogId, kCardStatisticsDialogId, kSearchForDialogId, kEditCardDialogId,
      kFlashTestDialogId, kBatchCommandsDialogId, kImportDialogId, kDictOrderDialogId, kExportDialogId,
      kAmbiguousCardDialogId, kDuplicateCardDialogId, kEncodingCheckDialogId, kUserDictTransferDialogId,
  };
  for (int id : pages) hosts[id] = Host::kPage;
  for (int id : own) hosts[id] = Host::kOwn;
  for (int id : full) hosts[id] = Host::kFull;
  hosts[kChooseColorDialog] = Host::kColor;
  return hosts;
}

struct Reach {
  int id;
  std::string what;
};

INT_PTR FullProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU};
    SHInitDialog(&info);
    return TRUE;
  }
  return FALSE;
}

INT_PTR PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// The controls of `dialog` that cannot be had: each shown control must lie
// inside the client area across and, with the dialog scrolled so that its
// top shows, down to its bottom. A dialog that may not scroll here must
// show no scroll bar.
std::vector<Reach> Unreachable(HWND dialog, bool mayScroll) {
  std::vector<Reach> out;
  RECT client{};
  GetClientRect(dialog, &client);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  const bool scrolls = (GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL) && GetScrollInfo(dialog, SB_VERT, &si);
  if (scrolls && !mayScroll) out.push_back({0, "(the dialog scrolls where its template fits)"});
  const int last = scrolls ? std::max(0, si.nMax - static_cast<int>(si.nPage) + 1) : 0;
  std::vector<HWND> children;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) children.push_back(c);
  for (HWND c : children) {
    const int id = GetDlgCtrlID(c);
    // Scroll so that the control's top is as high as the dialog lets it go.
    SendMessageW(dialog, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    RECT r{};
    GetWindowRect(c, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ScreenToClient(dialog, &tl);
    ScreenToClient(dialog, &br);
    const int want = std::clamp(static_cast<int>(tl.y), 0, last);
    if (want > 0) {
      SendMessageW(dialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, want), 0);
      GetWindowRect(c, &r);
      tl = {r.left, r.top};
      br = {r.right, r.bottom};
      ScreenToClient(dialog, &tl);
      ScreenToClient(dialog, &br);
    }
    if (tl.x < 0 || br.x > client.right) out.push_back({id, "across " + std::to_string(tl.x) + ".." + std::to_string(br.x)});
    const bool scrollsItself = (GetWindowLongW(c, GWL_STYLE) & WS_VSCROLL) && br.y - tl.y > client.bottom;
    if (tl.y < 0 || (br.y > client.bottom && !(scrollsItself && tl.y == 0)))
      out.push_back({id, "down " + std::to_string(tl.y) + ".." + std::to_string(br.y) + " of " +
                             std::to_string(client.bottom)});
  }
  SendMessageW(dialog, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
  return out;
}

class DialogFitTest : public mainfix::OnEachScreen<mainfix::MainWindowTest, Screen> {
 protected:
  // Shows template `id` as `host` shows it and returns what cannot be had.
  std::vector<Reach> Check(int id, Host host) {
    std::vector<Reach> found;
    bool shown = false;
    if (host == Host::kPage) {
      const int hook = AutoHookDialog(kPropertySheetTemplateId, [&](HWND sheet) {
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        if (page) {
          shown = true;
          found = Unreachable(page, GetParam().scrolls);
        }
        PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      });
      PROPSHEETPAGEW page{};
      page.dwSize = sizeof page;
      page.hInstance = GetModuleHandleW(nullptr);
      page.pszTemplate = MAKEINTRESOURCEW(id);
      page.pfnDlgProc = PlainProc;
      PROPSHEETHEADERW header{};
      header.dwSize = sizeof header;
      header.dwFlags = PSH_PROPSHEETPAGE;
      header.hwndParent = main_;
      header.pszCaption = u"Sheet";
      header.nPages = 1;
      header.ppsp = &page;
      PropertySheetW(&header);
      AutoUnhookDialog(hook);
    } else {
      const int hook = AutoHookDialog(id, [&](HWND dialog) {
        shown = true;
        found = Unreachable(dialog, GetParam().scrolls);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        EndDialog(dialog, IDCANCEL);
      });
      const DLGPROC proc = host == Host::kFull ? FullProc : host == Host::kColor ? ChooseColorDlgProc : PlainProc;
      DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), main_, proc, 0);
      AutoUnhookDialog(hook);
    }
    if (!shown) found.push_back({0, "the template did not show"});
    return found;
  }
};

TEST_P(DialogFitTest, EveryControlOfEveryDialogCanBeHad) {
  const std::map<int, Host> hosts = Hosts();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (int id = 1; id <= 0xFFFF; ++id) {
    if (!FindDialogTemplate(instance, MAKEINTRESOURCEW(id))) continue;
    SCOPED_TRACE(::testing::Message() << GetParam().name << ", template " << id);
    const auto host = hosts.find(id);
    if (host == hosts.end()) {
      ADD_FAILURE() << "not in the table of templates";
      continue;
    }
    for (const Reach& r : Check(id, host->second)) ADD_FAILURE() << "control " << r.id << " is out of reach " << r.what;
  }
}

const Screen kScreens[] = {{"portrait", 480, 640, 192, false}, {"landscape", 640, 480, 192, true}};
INSTANTIATE_TEST_SUITE_P(Screens, DialogFitTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
