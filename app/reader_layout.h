// The reader window's children and their layout: the controls made when
// the window opens, the layout pass over the document's request bytes
// (toolkit's LayoutReaderWindow), and what follows a pass: fonts, the
// splitter's range, the text width the document wraps by, the title, the
// percentage, the section names and the buttons that come and go; the
// section lists of the top row. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

void CreateReaderChildren(HWND window);
// The whole pass. A definition pane outside the splitter's range is
// brought inside it first.
void LayoutReaderChildren(HWND window);

// The pieces a notice of the document refreshes.
void RefreshReaderPercent();
void RefreshReaderSections();
// The dictionary label and the previous and next result buttons (1226,
// 1227, and the popup's 1850, 1851) by what the result list holds.
void RefreshReaderResultButtons();

// The list of a level's sections below its field, or, when that level's
// list is open, closing it.
void ToggleSectionList(int level);
void CloseSectionList();
// A row of the open list chosen: the document goes to that section.
void ChooseSection(uint32_t row);
// The open list's row text (the request a list sends its parent).
struct ListItemTextRequest;
void SectionRowText(const ListItemTextRequest* request);
