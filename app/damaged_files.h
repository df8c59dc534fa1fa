// Files SQLite has said are damaged, as the program tells the user of them:
// the one sentence that names them (and a failure they caused), the one box
// at start-up that lists every damaged file the engine met as it opened its
// databases, and, while the program runs, each open user dictionary that a
// read, a search, a delete or a save has since met damaged, said once. What
// is damaged is the engine's one scan (FindDamagedDatabases); whether it was
// said yet is kept here. UI thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/types.h"

enum class DamagedFileKind : uint8_t {
  kFlashcards,      // the flashcard file the store opened
  kUserDictionary,  // an open user dictionary
  kNotOpened,       // a file left unopened for its damage
};
struct DamagedFile {
  std::u16string path;  // device path
  DamagedFileKind kind;
};

// What the program says of damaged files: for each kind, the files of that
// kind named in one sentence with what the damage means, the kinds in the
// order of DamagedFileKind (a blank line between), then once what the user
// can do.
std::u16string DamagedFilesText(std::span<const DamagedFile> files);
// The title of the box that says them: "Damaged Flashcard File" or
// "Damaged File" for one, "Damaged Files" for several.
const char16_t* DamagedFilesTitle(std::span<const DamagedFile> files);
// What a failed read or change of a user dictionary says: `text` as it is;
// when another program held the file past the wait, that first
// (HeldFileFailureText); when the file is `damaged` (null: not), what
// DamagedFilesText says of it first, then `text` without its "Sorry, ".
std::u16string UserDictFailureText(const char16_t* text, bool heldElsewhere, const DamagedFile* damaged);

// The user dictionary of an engine slot as a damaged file, when SQLite has
// said its file is damaged: true and *file filled.
bool DamagedUserDict(uint16_t slot, DamagedFile* file);
// Shows the failure of a read or change of the user dictionary of `slot`
// in a message box (UserDictFailureText over what its handle says); a
// damaged file named so counts as said. The box's answer.
int SayUserDictFailure(HWND owner, uint16_t slot, const char16_t* text, const char16_t* title, UINT type);

// Says, in one box, every damaged file of the engine not said yet: with
// `atStart` every kind (the start-up's box), else only open user
// dictionaries (the flashcard screens say the store's damage with each
// failure they meet). Each file is said once.
void SayDamagedFiles(HWND owner, bool atStart);
// True when SayDamagedFiles(owner, false) would say something.
bool DamagedUserDictsUnsaid();
// A file named as damaged in a box its caller shows: not said again.
void MarkDamagedFileSaid(const std::u16string& path);
// Forgets what was said (a new start of the program in this process).
void ForgetDamagedFilesSaid();
