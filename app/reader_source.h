// The reader's sources: a text file (its encoding decided by its first
// bytes over the user's choice, GB-2312 and Big5 converted to UTF-16 in a
// temp file first), a document of the data files, the clipboard's text, or
// a text handed over in memory, each opened as the reader's ReaderDocument
// with its read callback. The source lives in ReaderState until
// CloseReaderSource. UI thread only; results 0 success, 1 failure.
#pragma once

#include <cstdint>
#include <string>

#include "app/reader_settings.h"
#include "platform/types.h"

struct DictEngine;

inline constexpr const WCHAR* kReaderOpenFailedText = u"Sorry, the file could not be opened.";
inline constexpr const WCHAR* kReaderOpenFailedCaption = u"Open Failed";
// Bytes the conversion reads at a time, behind what the last round left.
inline constexpr uint32_t kReaderConvertChunk = 4096;
// ConvertReaderText's answer for a zero byte, which stops the conversion.
inline constexpr int kReaderConvertZeroByte = 2;

// The encoding a file's first bytes decide (FE FF UTF-16BE, FF FE
// UTF-16LE, EF BB BF UTF-8), else `chosen`.
uint32_t ReaderEncodingOf(const uint8_t* head, uint32_t count, uint32_t chosen);
// The name after the path's last '\' (the whole path without one).
const WCHAR* ReaderFileName(const WCHAR* path);
// Converts the whole of `from` (GB-2312 or Big5) into UTF-16LE in `to`;
// *written gets the bytes written. A character split between two reads
// is kept whole; a lead byte the file ends with is dropped. 1 on a
// conversion, read or write error (a code page the data files lack, a
// short write); kReaderConvertZeroByte for a zero byte in the text.
int ConvertReaderText(DictEngine* engine, uint32_t encoding, HANDLE from, HANDLE to, uint32_t* written);
// The message of a GB-2312 or Big5 file refused for a zero byte.
std::u16string ReaderZeroByteText(uint32_t encoding);

// Opens the source `settings` name and makes the reader's document over it,
// closing the one open before (CloseReaderSource). A file that cannot be
// opened, a GB-2312 or Big5 file without its code page in the data files or
// with a zero byte say so over `dialog`; every other failure (no clipboard
// text, a temp file problem, a document the data files do not hold) is
// silent. Nothing is left open on failure.
int OpenReaderSource(HWND dialog, const ReaderSettings* settings);
// The document over a copy of `text` (`bytes` long, a trailing U+0000 left
// out), titled "Memory", with `settings` as the request but source 80 and
// encoding UTF-16LE; the one open before is closed.
int OpenReaderMemorySource(const WCHAR* text, uint32_t bytes, const ReaderSettings* settings);
// Closes the document, the file, deletes a temp file and frees an owned
// memory text.
void CloseReaderSource();

// The read callbacks: over a file handle (seek, read) and over
// ReaderState's memory text (0 beyond its end).
uint32_t ReadFileAt(void* file, void* buffer, uint32_t offset, uint32_t count);
uint32_t ReadMemoryAt(void* memory, void* buffer, uint32_t offset, uint32_t count);
