// The reader's saved settings and its option lists: the registry record
// "LastReaderSettings" (the 564 bytes of ReaderSettings, read and written
// field by field at their offsets, little-endian), its defaults and the
// checks a stored record passes before it is used, and the rows of the
// start dialog's combo boxes. UI thread only.
#pragma once

#include <cstdint>

#include "app/reader_settings.h"
#include "platform/types.h"

inline constexpr uint32_t kReaderSettingsBytes = 564;
// Units of the path a record keeps, its terminator included.
inline constexpr uint32_t kReaderPathUnits = 256;

// A row of an option list: its name and the value it stands for.
struct ReaderOption {
  const WCHAR* name;
  int32_t value;
};
// "Text File" 32, "Sorvi Database" 16, "Clipboard" 80.
inline constexpr ReaderOption kReaderSourceOptions[] = {
    {u"Text File", kReaderSourceTextFile}, {u"Sorvi Database", kReaderSourceDatabase}, {u"Clipboard", kReaderSourceMemory}};
// The five encodings by their stored numbers.
inline constexpr ReaderOption kReaderEncodingOptions[] = {{u"GB-2312", kReaderGb2312},
                                                          {u"Big5", kReaderBig5},
                                                          {u"UTF-8", kReaderUtf8},
                                                          {u"UTF-16 (LE)", kReaderUtf16Le},
                                                          {u"UTF-16 (BE)", kReaderUtf16Be}};
// The font sizes of both font combos (the name is the number).
inline constexpr int32_t kReaderFontSizes[] = {10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

inline constexpr uint16_t kReaderDefaultDocumentFont = 18;
inline constexpr uint16_t kReaderDefaultDefinitionFont = 14;
inline constexpr uint16_t kReaderDefaultPaneHeight = 40;
inline constexpr const WCHAR* kReaderDefaultPath = u"\\My Documents\\document.txt";

// The defaults of a new record; the font slot is the main window's.
void DefaultReaderSettings(ReaderSettings* settings, uint16_t fontSlot);
// A stored record: taken only when it is exactly kReaderSettingsBytes long
// (else the defaults). What it holds is then checked: the path ends at unit
// 255 at the latest, a font size outside 10-72 takes its default.
void DecodeReaderSettings(const uint8_t* bytes, uint32_t size, uint16_t fontSlot, ReaderSettings* out);
void EncodeReaderSettings(const ReaderSettings& settings, uint8_t out[kReaderSettingsBytes]);
// The definition pane's height within the splitter's range for a client of
// that size (layout units), as the reader's layout pass gives the range.
uint16_t ClampReaderPaneHeight(const ReaderSettings& settings, int32_t widthUnits, int32_t heightUnits);

// The record of the registry into ReaderState.settings (the defaults when
// there is none, it is of another version or size); the pane height is
// clamped for the whole screen.
void LoadReaderSettings();
// ReaderState.settings into the registry.
void SaveReaderSettings();
