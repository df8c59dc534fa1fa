// What every screen says of a read or a change of the flashcard file that
// failed: the one text of StoreFailureText, by its cause.
#include <sqlite3.h>

#include <string>

#include "app/store_held.h"
#include "engine/sql_db.h"
#include "engine/sql_text.h"
#include "flash/store.h"
#include "flashui/store_failure.h"
#include "platform/device_paths.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/refused_writes.h"
#include "tests/support/damaged_page.h"

namespace {

using flashfix::FlashWindowTest;

class StoreFailureTest : public FlashWindowTest {
 protected:
  // Every card's row read, as a list of cards reads them.
  int ReadCards() { return SqlExecRaw(store()->database, "SELECT max(length(hw || defn)) FROM sorvi_flash_cards"); }
};

// A read another program refuses (its write lock past the wait) names the
// file in use; once it has gone, a read that meets a damaged page names the
// file damaged as start-up does, for the rest of the run, with the
// screen's own sentence after it.
TEST_F(StoreFailureTest, AFailedReadNamesAnotherProgramOrTheDamage) {
  constexpr char16_t kText[] = u"Sorry, the cards could not be read.";
  EXPECT_EQ(StoreFailureText(kText), kText) << "nothing failed";
  {
    flashfix::HeldByAnotherProgram other(store(), "BEGIN EXCLUSIVE");
    EXPECT_EQ(ReadCards() & 0xFF, SQLITE_BUSY);
    EXPECT_EQ(StoreFailureText(kText),
              u"Sorry, the flashcard file is in use by another program. The cards could not be read.");
  }
  ASSERT_EQ(ReadCards(), SQLITE_OK);
  EXPECT_FALSE(FlashcardFileDamaged());

  ASSERT_TRUE(ZeroTablePage(StoreHostPath(), "sorvi_flash_cards"));
  EXPECT_TRUE(SqlIsDamage(ReadCards()));
  EXPECT_TRUE(FlashcardFileDamaged());
  const std::u16string said = StoreFailureText(kText);
  EXPECT_EQ(said, StoreDamagedText() + u" The cards could not be read.");
  EXPECT_NE(said.find(u"Sorvi Flashcards.kvb"), std::u16string::npos) << "the file is named";
}

}  // namespace
