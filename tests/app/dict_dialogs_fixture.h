// The main window with the dictionary management screens in the table
// (FillAppSeams), over "Words" (the fixture's data file) and two user
// dictionaries made with the engine before start-up: "Big", holding
// kBigEntries entries, and "Old", without its search tables as an older file
// is. The saved "Dicts" record names a dictionary that is not installed
// ("Gone") and gives "Words" the abbreviation "ZZZ". Helpers open the
// dialogs through the main window's actions and read and drive their
// controls as a user would.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_registry.h"
#include "app/app_screens.h"
#include "app/main_actions.h"
#include "engine/dict_engine.h"
#include "engine/dict_order.h"
#include "engine/dict_set.h"
#include "engine/mem_handle.h"
#include "engine/sql_db.h"
#include "engine/user_dict.h"
#include "engine/user_dict_entries.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "resources/dict_dialogs.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/fake_engine_host.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_taphold.h"

namespace dictfix {

inline constexpr int kBigEntries = 240;
// The fixture's data file: creator "CEDC", id 1.
inline constexpr uint32_t kWordsCreator = 0x43454443;

// A saved part of the "Dicts" record.
inline void PutSavedPart(std::vector<uint8_t>* blob, uint32_t dictId, const std::u16string& name,
                         const std::u16string& icon, uint32_t options) {
  DictOrderSaved saved{};
  saved.creator = kWordsCreator;
  saved.dictId = dictId;
  saved.language = kLanguageChinese;
  saved.transLanguage = kLanguageEnglish;
  saved.savedPosition = -1;
  saved.savedEntry = -1;
  saved.options = options;
  for (size_t i = 0; i < icon.size() && i < 3; ++i) saved.iconText[i] = icon[i];
  saved.iconTextColor = 0xFFFFFF;
  saved.iconFillColor = 0x00A00000;
  for (size_t i = 0; i < name.size() && i < 31; ++i) saved.name[i] = name[i];
  const size_t at = blob->size();
  blob->resize(at + kDictOrderPartSize);
  EncodeDictOrderSaved(&saved, blob->data() + at);
}

class DictDialogsTest : public mainfix::MainWindowTest {
 protected:
  void BeforeStart() override {
    FillAppSeams(&AppSeams);
    std::vector<uint8_t> blob;
    PutSavedPart(&blob, 77, u"Gone", u"GON", 0x7);
    PutSavedPart(&blob, 1, u"Words", u"ZZZ", 0x5);
    MemHandle* record = NewMemHandleFromCopy(blob.data(), static_cast<uint32_t>(blob.size()));
    SaveRegistryRecord(kDictsRecord, record);
    FreeMemHandle(record);
    MakeUserDictionaries();
  }
  void TearDown() override {
    for (int id : hooks_) AutoUnhookDialog(id);
    hooks_.clear();
    MainWindowTest::TearDown();
  }

  // "Big" and "Old" in My Documents, made by an engine of their own.
  void MakeUserDictionaries() {
    tree_.Folder("My Documents");
    FakeEngineHost host;
    EngineParams p{};
    p.noFonts = 1;
    p.noFlashcards = 1;
    p.host = &host.host;
    p.userFolder = "\\My Documents\\";
    p.userExtension = ".kvb";
    DictEngine* maker = CreateEngine(nullptr, 0, &p);
    ASSERT_NE(maker, nullptr);
    ASSERT_EQ(CreateUserDictFileNamed(maker, kLanguageChinese, 65535, u"Big"), 0);
    SqlDb* big = maker->slots[0]->db;
    ASSERT_EQ(SqlBegin(big), 0);
    for (int i = 0; i < kBigEntries; ++i) {
      const std::u16string word = std::u16string(1, static_cast<char16_t>(u'一' + i));
      const std::u16string defn = u"entry " + searchfix::Utf16(std::to_string(i));
      AddUserDictEntry(maker, 0, reinterpret_cast<const WCHAR*>(word.c_str()),
                       reinterpret_cast<const WCHAR*>(word.c_str()), u"yi1",
                       reinterpret_cast<const WCHAR*>(defn.c_str()));
    }
    ASSERT_EQ(SqlCommit(big), 0);
    ASSERT_EQ(CreateUserDictFileNamed(maker, kLanguageChinese, 65535, u"Old"), 0);
    AddUserDictEntry(maker, 1, u"你好", u"你好", u"ni3 hao3", u"hello");
    for (const char* sql : {"DROP TABLE sorvi_dict_posdex_hz_1", "DROP TABLE sorvi_dict_posdex_py_1"})
      ASSERT_EQ(sqlite3_exec(maker->slots[1]->db->conn, sql, nullptr, nullptr, nullptr), 0) << sql;
    FreeEngineSaveBlock(DestroyEngine(maker));
  }

  // Runs Manage Dictionaries from the main window's action with `body` on
  // it, then Done.
  void Manage(std::function<void(HWND dialog)> body) {
    bool seen = false;
    const int hook = AutoHookDialog(kManageDictsDialog, [&](HWND dialog) {
      seen = true;
      body(dialog);
      if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ExecuteAction(kActionManageDicts, 0);
    Pump();
    AutoUnhookDialog(hook);
    EXPECT_TRUE(seen);
  }
  // `body` runs on each later opening of `templateId` until the test ends.
  void Hook(int templateId, std::function<void(HWND)> body) { hooks_.push_back(AutoHookDialog(templateId, body)); }

  static void Click(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  static bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }
  static std::u16string Text(HWND dialog, int id) {
    WCHAR text[600] = {};
    GetDlgItemTextW(dialog, id, text, 600);
    return reinterpret_cast<const char16_t*>(text);
  }
  static std::vector<std::u16string> Rows(HWND dialog) {
    std::vector<std::u16string> rows;
    HWND list = GetDlgItem(dialog, kManageDictsItems);
    for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      WCHAR text[64] = {};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.push_back(reinterpret_cast<const char16_t*>(text));
    }
    return rows;
  }
  static int Selected(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, kManageDictsItems, LB_GETCURSEL, 0, 0));
  }
  // Chooses row `index` as a tap on it would: the selection, then its
  // notification.
  static void ChooseRow(HWND dialog, int index) {
    HWND list = GetDlgItem(dialog, kManageDictsItems);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kManageDictsItems, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  }
  static void ChooseRow(HWND dialog, const std::u16string& name) {
    const std::vector<std::u16string> rows = Rows(dialog);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == name) return ChooseRow(dialog, static_cast<int>(i));
    ADD_FAILURE() << "no such row";
  }
  static void ChooseList(HWND dialog, int index) {
    HWND combo = GetDlgItem(dialog, kManageDictsList);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kManageDictsList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }
  // The icon button as it is set up to draw.
  static const TapholdButtonInfo& Icon(HWND dialog) {
    static TapholdButtonInfo none{};
    const auto* s =
        static_cast<const TapholdState*>(GetControlState(GetDlgItem(dialog, kManageDictsIcon), u"SorviTapholdInfo"));
    return s ? s->info : none;
  }
  // A tap on the icon, as the button reports it.
  static void TapIcon(HWND dialog) {
    HWND icon = GetDlgItem(dialog, kManageDictsIcon);
    RECT r{};
    GetClientRect(icon, &r);
    AutoTapWindow(icon, r.right / 2, r.bottom / 2);
  }

  // The engine's view of item `item` of list 0.
  DictListItemView Item(uint32_t item, uint32_t list = 0) {
    DictListItemView view{};
    EXPECT_EQ(GetDictListItem(engine(), list, item, &view), 0);
    return view;
  }
  std::vector<std::u16string> EngineNames(uint32_t list = 0) {
    std::vector<std::u16string> names;
    for (uint16_t i = 0; i < GetDictListLength(engine(), list); ++i)
      names.push_back(reinterpret_cast<const char16_t*>(Item(i, list).name));
    return names;
  }
  int IndexOf(const std::u16string& name, uint32_t list = 0) {
    const std::vector<std::u16string> names = EngineNames(list);
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  }

  std::vector<int> hooks_;
};

}  // namespace dictfix
