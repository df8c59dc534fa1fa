// The bitmaps of the two tool image lists the main window builds (and the
// flashcard screens share): the large list holds one picture per tool image
// index, the small list four marks. Each list comes in three sizes, picked by
// the program's icon size (16, 22 or 32 pixels).
//
// Every id names a PNG of resources/bitmaps drawn by tools/make-icons, with
// pure green (0x00FF00) wherever nothing is drawn: the lists are built with
// a mask of that colour.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Entries of one large table: tool image indexes 0..104.
inline constexpr int kToolImageCount = 105;
// Entries of one small table.
inline constexpr int kSmallImageCount = 4;

// The large list's indexes, each named once by what its picture shows; a
// picture several screens use for different ends keeps its one name (the
// up arrow is `kToolImageUp` for "previous" as for "up"). Where the icon
// preferences offer two pictures of one meaning, the Latin-letter one has
// the plain name, the Chinese-character one ends in `Han`, and its
// traditional form in `HanTraditional`. The values are the bitmaps' places
// in the list (tools/make-icons draws each); the indexes left out (4,
// 22-25, 38, 39, 46, 47, 52, 63, 64, 66, 99) show a grey dot and no screen
// uses them.
enum ToolImage : int {
  kToolImageAddCard = 0,                     // a card with a plus
  kToolImageCheckAnswerHan = 1,              // 答
  kToolImageSound = 2,                       // a musical note
  kToolImageBackspace = 3,                   // ⌫
  kToolImageCharInfo = 5,                    // 字 with an i
  kToolImageChineseHan = 6,                  // 中
  kToolImageClear = 7,                       // ⌧, a cross in a box
  kToolImageCopy = 8,                        // two sheets
  kToolImageCopyToInput = 9,                 // an arrow up into a box
  kToolImageCorrect = 10,                    // ✔
  kToolImageCut = 11,                        // scissors
  kToolImageDefinitionHan = 12,              // 英 in teal
  kToolImageDeleteEntry = 13,                // a page with a cross
  kToolImageEntryHan = 14,                   // 义
  kToolImageDown = 15,                       // ▼
  kToolImageEditEntry = 16,                  // a page with a pencil
  kToolImageArrowToBar = 17,                 // ⇥
  kToolImageEnglishHan = 18,                 // 英 in blue
  kToolImageClose = 19,                      // ✖
  kToolImageFlashcards = 20,                 // two cards with a question mark
  kToolImageFullTextHan = 21,                // 全
  kToolImageHeadwordHan = 26,                // 汉
  kToolImageHandwritingHan = 27,             // 写
  kToolImageBoxOff = 28,                     // an empty grey frame
  kToolImageBoxOn = 29,                      // a blue frame with a stroke in it
  kToolImageHandwritingHanTraditional = 30,  // 寫
  kToolImageHeadwordHanTraditional = 31,     // 漢
  kToolImageIncorrect = 32,                  // ✘
  kToolImageInfo = 33,                       // ℹ
  kToolImageInputSheetHan = 34,              // 入
  kToolImageKeyboard = 35,                   // a keyboard
  kToolImageLeft = 36,                       // ⬅
  kToolImageListPaneHan = 37,                // 栏
  kToolImageCheckAnswer = 40,                // OK
  kToolImageChinese = 41,                    // Zh
  kToolImageDefinition = 42,                 // Def
  kToolImageEntry = 43,                      // a page of lines
  kToolImageEnglish = 44,                    // En
  kToolImageFullText = 45,                   // #
  kToolImageHeadword = 48,                   // H
  kToolImageHandwriting = 49,                // ✍
  kToolImageInputSheet = 50,                 // a pencil over a box
  kToolImageListPane = 51,                   // a frame with a bar across
  kToolImagePronunciation = 53,              // ǎ
  kToolImageReader = 54,                     // an open book
  kToolImageRecognize = 55,                  // ⏎
  kToolImageResultsList = 56,                // ☰
  kToolImageGrade1 = 57,                     // 1; 2 to 6 follow (58-62)
  kToolImageGrade2 = 58,
  kToolImageGrade3 = 59,
  kToolImageGrade4 = 60,
  kToolImageGrade5 = 61,
  kToolImageGrade6 = 62,
  kToolImagePaste = 65,                 // a clipboard
  kToolImagePlay = 67,                  // ▶
  kToolImagePopup = 68,                 // a speech bubble with a question mark
  kToolImagePreferences = 69,           // a gear
  kToolImagePronunciationHan = 70,      // 拼
  kToolImageRadicals = 71,              // 部
  kToolImageReaderHan = 72,             // 读
  kToolImageReaderHanTraditional = 73,  // 讀
  kToolImageRecognizeHan = 74,          // 认
  kToolImageSkip = 75,                  // »
  kToolImageResultsListHan = 76,        // 表
  kToolImageReturn = 77,                // ↩
  kToolImageQuestionMark = 78,          // ?
  kToolImageRight = 79,                 // ➡
  kToolImagePlusMinus = 80,             // ±
  kToolImageGrade1Han = 81,             // 一; 二 to 六 follow (82-86)
  kToolImageGrade2Han = 82,
  kToolImageGrade3Han = 83,
  kToolImageGrade4Han = 84,
  kToolImageGrade5Han = 85,
  kToolImageGrade6Han = 86,
  kToolImageSimplified = 87,          // 简
  kToolImageSearch = 88,              // a lens
  kToolImageRestart = 89,             // ↺
  kToolImageTraditional = 90,         // 繁
  kToolImageUndo = 91,                // ↶
  kToolImageUp = 92,                  // ▲
  kToolImageMagnify = 93,             // a lens with a plus
  kToolImageBookmark = 94,            // a red ribbon
  kToolImageFullTextChineseHan = 95,  // 中#
  kToolImageFullTextChinese = 96,     // Zh#
  kToolImageFullTextEnglishHan = 97,  // 英#
  kToolImageFullTextEnglish = 98,     // En#
  kToolImageSendToReader = 100,       // an arrow into a book
  kToolImageFolderPlus = 101,         // a folder with a plus
  kToolImageFolderMinus = 102,        // a folder with a minus
  kToolImageOpenInMain = 103,         // an arrow into a window
  kToolImageFullScreen = 104,         // four corners
};
static_assert(kToolImageFullScreen + 1 == kToolImageCount, "the last picture closes the list");

// The bitmap ids of the large list for `iconSize`, index by index; null for
// a size other than 16, 22 and 32. The first three of each size are fixed
// by the program's layout records; the rest are ours, in a block of their
// own per size (index i at 8000 + i, 8200 + i or 8400 + i) so that none
// meets another bitmap resource.
const UINT* ToolBitmapIds(uint32_t iconSize);
// The small list's ids for `iconSize` (8, 10 and 16-pixel marks for icon
// sizes 16, 22 and 32); null for other sizes.
const UINT* SmallBitmapIds(uint32_t iconSize);
// Pixel size of the small list's marks for `iconSize`; 0 for other sizes.
int SmallImageSize(uint32_t iconSize);
