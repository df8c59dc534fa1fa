#include "app/damaged_files.h"

#include <algorithm>
#include <vector>

#include "app/store_held.h"
#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/sql_db.h"
#include "engine/user_dict.h"
#include "platform/device_paths.h"
#include "platform/msgbox.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_notice.h"

namespace {

// How each kind is said, for one file and for several.
struct KindWords {
  DamagedFileKind kind;
  const char16_t* subject[2];
  const char16_t* what[2];  // after the paths
  const char16_t* tail;     // after "or move it elsewhere"
};
constexpr KindWords kKindWords[] = {
    {DamagedFileKind::kFlashcards,
     {u"your flashcard file", u"your flashcard files"},
     {u" is damaged: some of its cards, categories or settings cannot be read, and changes made now may be lost.",
      u" are damaged: some of their cards, categories or settings cannot be read, and changes made now may be lost."},
     u" to start a new flashcard file"},
    {DamagedFileKind::kUserDictionary,
     {u"the user dictionary", u"the user dictionaries"},
     {u" is damaged: some of its entries or settings cannot be read, so Sorvi makes no changes to it.",
      u" are damaged: some of their entries or settings cannot be read, so Sorvi makes no changes to them."},
     u""},
    {DamagedFileKind::kNotOpened,
     {u"the file", u"the files"},
     {u" is damaged and cannot be read, so Sorvi has not opened it.",
      u" are damaged and cannot be read, so Sorvi has not opened them."},
     u""},
};

// "A", "A and B", "A, B and C".
std::u16string JoinPaths(const std::vector<std::u16string>& paths) {
  std::u16string joined;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) joined += i + 1 == paths.size() ? u" and " : u", ";
    joined += paths[i];
  }
  return joined;
}

// The device paths said so far (UTF-16, as the boxes name them).
std::vector<std::u16string>& Said() {
  static std::vector<std::u16string> said;
  return said;
}

bool WasSaid(const std::u16string& path) {
  const auto& said = Said();
  return std::find(said.begin(), said.end(), path) != said.end();
}

DamagedFileKind KindOf(uint8_t engineKind) {
  return engineKind == kDamagedFlashcards ? DamagedFileKind::kFlashcards
         : engineKind == kDamagedUserDict ? DamagedFileKind::kUserDictionary
                                          : DamagedFileKind::kNotOpened;
}

// The engine's damaged files not said yet: every kind, or only open user
// dictionaries.
std::vector<DamagedFile> Unsaid(bool everyKind) {
  DictEngine* engine = AppEngine();
  std::vector<DamagedDatabase> found(FindDamagedDatabases(engine, nullptr, 0));
  FindDamagedDatabases(engine, found.data(), static_cast<uint32_t>(found.size()));
  std::vector<DamagedFile> files;
  for (const DamagedDatabase& d : found) {
    DamagedFile file{Utf8ToUtf16(d.path), KindOf(d.kind)};
    if ((everyKind || file.kind == DamagedFileKind::kUserDictionary) && !WasSaid(file.path))
      files.push_back(std::move(file));
  }
  return files;
}

}  // namespace

std::u16string DamagedFilesText(std::span<const DamagedFile> files) {
  // What each kind's files are, in one sentence a kind.
  std::vector<std::u16string> said;
  const char16_t* tail = u"";
  for (const KindWords& words : kKindWords) {
    std::vector<std::u16string> paths;
    for (const DamagedFile& f : files)
      if (f.kind == words.kind) paths.push_back(f.path);
    if (paths.empty()) continue;
    const int several = paths.size() > 1 ? 1 : 0;
    said.push_back(std::u16string(words.subject[several]) + u" " + JoinPaths(paths) + words.what[several]);
    tail = words.tail;
  }
  if (said.empty()) return u"";
  // What the user can do is said once: a box taller than the screen would
  // hide its own button.
  const bool oneFile = files.size() == 1;
  std::u16string text = u"Sorry, " + said[0];
  for (size_t i = 1; i < said.size(); ++i) {
    said[i][0] = static_cast<char16_t>(said[i][0] - u'a' + u'A');
    text += u"\n\n" + said[i];
  }
  text += said.size() > 1 ? u"\n\n" : u" ";
  return text + u"Please close Sorvi and replace " + (oneFile ? u"the file" : u"each file") +
         u" with a backup copy, or move it elsewhere" + (said.size() == 1 ? tail : u"") + u".";
}

const char16_t* DamagedFilesTitle(std::span<const DamagedFile> files) {
  if (files.size() > 1) return u"Damaged Files";
  return !files.empty() && files[0].kind == DamagedFileKind::kFlashcards ? u"Damaged Flashcard File" : u"Damaged File";
}

std::u16string UserDictFailureText(const char16_t* text, bool heldElsewhere, const DamagedFile* damaged) {
  if (heldElsewhere || !damaged) return HeldFileFailureText(text, heldElsewhere, HeldFile::kUserDictionary);
  return CauseThenFailureText(DamagedFilesText({damaged, 1}), text);
}

bool DamagedUserDict(uint16_t slot, DamagedFile* file) {
  DictEngine* engine = AppEngine();
  const DictSlot* s = engine ? GetUserDictSlot(engine, slot) : nullptr;
  if (!s || !SqlFileDamaged(s->db)) return false;
  if (file) *file = DamagedFile{Utf8ToUtf16(s->db->path), DamagedFileKind::kUserDictionary};
  return true;
}

int SayUserDictFailure(HWND owner, uint16_t slot, const char16_t* text, const char16_t* title, UINT type) {
  DamagedFile file;
  const bool damaged = DamagedUserDict(slot, &file);
  if (damaged) MarkDamagedFileSaid(file.path);
  return MessageBoxW(owner, UserDictFailureText(text, UserDictHeldElsewhere(slot), damaged ? &file : nullptr).c_str(),
                     title, type);
}

void SayDamagedFiles(HWND owner, bool atStart) {
  const std::vector<DamagedFile> files = Unsaid(atStart);
  if (files.empty()) return;
  // Marked first: the box's own loop may ask again.
  for (const DamagedFile& f : files) MarkDamagedFileSaid(f.path);
  const UINT type = atStart ? MB_ICONHAND | MB_SETFOREGROUND | MB_TOPMOST : MB_OK | MB_ICONERROR;
  MessageBoxW(owner, DamagedFilesText(files).c_str(), DamagedFilesTitle(files), type);
}

bool DamagedUserDictsUnsaid() { return !Unsaid(false).empty(); }

void MarkDamagedFileSaid(const std::u16string& path) {
  if (!WasSaid(path)) Said().push_back(path);
}

void ForgetDamagedFilesSaid() { Said().clear(); }
