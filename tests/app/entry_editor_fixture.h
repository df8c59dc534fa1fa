// The Add/Edit Entry dialog opened by action 19 of the headless main window
// (the input sheet's fixture, with the application's screens filled in),
// over user dictionaries the tests make: the dialog run with what the user
// does in it, an entry shown, the dialog's fields and buttons driven, and
// the dictionary files looked at byte for byte.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/entry_editor.h"
#include "app/entry_editor_fill.h"
#include "app/main_actions.h"
#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/lookup_session.h"
#include "engine/user_dict.h"
#include "engine/user_dict_entries.h"
#include "flash/store.h"
#include "platform/device_paths.h"
#include "tests/app/field_probe.h"
#include "tests/app/input_sheet_fixture.h"
#include "toolkit/control_taphold.h"

class EntryEditorTest : public sheetfix::SheetTest {
 protected:
  // Runs action 19; `user` acts on the open dialog, which is then cancelled
  // unless it closed. The dialog's result: IDOK when Done closed it, IDCANCEL
  // when it stayed open; -1 when it never opened.
  INT_PTR RunEditor(const std::function<void(HWND dialog)>& user) {
    const int hook = AutoHookDialog(kEntryEditorDialog, [&](HWND dialog) {
      user(dialog);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    static INT_PTR result;
    result = -1;
    AppSeams.openAddEditEntryDialog = [](HWND owner) { result = OpenAddEditEntryDialog(owner); };
    ExecuteAction(kActionAddEditEntry, -1);
    Pump();
    AutoUnhookDialog(hook);
    FillAppSeams(&AppSeams);
    return result;
  }
  // A Chinese user dictionary with 好 shown in the main window: its slot.
  uint16_t ShowUserEntry(int32_t* uid = nullptr) {
    const uint16_t slot = GetDictCount(engine());
    EXPECT_EQ(CreateUserDictFileNamed(engine(), kLanguageChinese, 65535, nullptr), 0);
    const int32_t id = AddUserDictEntry(engine(), slot, u"好", u"好", u"hao3", u"good");
    EXPECT_GE(id, 0);
    EXPECT_EQ(LookupShowEntry(session(), slot, static_cast<uint32_t>(id)), 0);
    Pump();
    if (uid) *uid = id;
    return slot;
  }
  static void Press(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    Pump();
  }
  static void Tap(HWND dialog, int id) {
    ControlNotify n{};
    n.header = {GetDlgItem(dialog, id), static_cast<UINT_PTR>(id), kTapholdTapCode};
    SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&n));
    Pump();
  }
  static void Fill(HWND dialog, int id, const std::u16string& text) {
    SendDlgItemMessageW(dialog, id, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text.c_str()));
  }
  static bool Bordered(HWND dialog, int id) {
    return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_BORDER) != 0;
  }
  static bool Editable(HWND dialog, int id) { return ProbeIsEditable(GetDlgItem(dialog, id)); }
  static int Focus(HWND dialog) { return GetParent(GetFocus()) == dialog ? GetDlgCtrlID(GetFocus()) : 0; }
  FlashcardStore* Store() const { return GetFlashcardStore(engine()); }
  // A new user dictionary with 好 shown, and its file: the device path a
  // box names and the host path.
  struct ShownDict {
    uint16_t slot;
    std::u16string device;
    std::string host;
  };
  ShownDict ShowUserEntryFile() {
    ShownDict d{ShowUserEntry(), u"", ""};
    d.device = Utf8ToUtf16(engine()->slots[d.slot]->db->path);
    EXPECT_TRUE(DevicePathToHostPath(d.device.c_str(), &d.host));
    return d;
  }
  // What a file holds, byte for byte.
  static std::string Bytes(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The database files of My Documents (flashcards and user dictionaries).
  int DatabaseFiles() const {
    int n = 0;
    for (const auto& file : std::filesystem::directory_iterator(tree_.root().path() / "My Documents"))
      n += file.path().extension() == ".kvb";
    return n;
  }
  // Entries in all user dictionaries.
  int32_t UserEntries() const {
    int32_t n = 0;
    for (uint16_t slot = 0; slot < GetDictCount(engine()); ++slot)
      if (IsDictSlotOpen(engine(), slot)) n += GetUserDictEntryCount(engine(), slot);
    return n;
  }
};
