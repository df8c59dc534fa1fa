#include "app/reader_source.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/reader_window_notify.h"
#include "app/reader_window_state.h"
#include "engine/text_encoding.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_notice.h"

namespace {

constexpr const WCHAR* kTempFolder = u"\\";
constexpr const WCHAR* kTempPrefix = u"svr";
constexpr const WCHAR* kUntitled = u"Untitled";
constexpr const WCHAR* kMemoryTitle = u"Memory";
constexpr const WCHAR* kClipboardTitle = u"Clipboard";
constexpr UINT kStopBox = MB_ICONSTOP | MB_TOPMOST;

void CloseFile(HANDLE* file) {
  if (*file && *file != INVALID_HANDLE_VALUE) CloseHandle(*file);
  *file = nullptr;
}

void DropTempFile() {
  CloseFile(&ReaderState.file);
  if (ReaderState.tempName[0]) DeleteFileW(ReaderState.tempName);
  ReaderState.tempName[0] = 0;
}

void FreeMemoryText() {
  if (ReaderState.memory.text && !ReaderState.memory.notOwned) LocalFree(ReaderState.memory.text);
  ReaderState.memory = ReaderMemorySource{};
}

// Everything a failed open leaves behind.
int Fail() {
  DropTempFile();
  FreeMemoryText();
  return 1;
}

uint32_t FileSizeOf(HANDLE file) {
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  // The document's positions are 32-bit signed: a larger file is refused
  // by the document itself.
  return high ? 0xFFFFFFFFu : low;
}

// A GB-2312 or Big5 file into a new temp file, which the document then
// reads as UTF-16LE; on success the temp file is ReaderState's.
int ConvertToTempFile(HANDLE source, uint32_t encoding, uint32_t* length) {
  WCHAR name[MAX_PATH] = {};
  if (GetTempFileNameW(kTempFolder, kTempPrefix, 0, name) == 0) return 1;
  std::memcpy(ReaderState.tempName, name, sizeof name);
  ReaderState.file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ReaderState.file == INVALID_HANDLE_VALUE) {
    ReaderState.file = nullptr;
    return 1;
  }
  return ConvertReaderText(AppEngine(), encoding, source, ReaderState.file, length);
}

// A text has no sections, whatever the record kept from a document of the
// data files.
void WithoutSections(ReaderSettings* request) {
  for (uint32_t& section : request->currentSection) section = 0;
  request->hasSections = 0;
  request->sectionLevels = 0;
}

ReaderDocument* OpenOver(const ReaderSettings* request, const WCHAR* title, ReaderReadProc read, void* context,
                         const WCHAR* keyName, uint32_t length, uint32_t time) {
  ReaderState.document =
      OpenReaderDocument(AppEngine(), request, title, OnReaderUpdate, read, context, keyName, length, time);
  return ReaderState.document;
}

int OpenTextFile(HWND dialog, const ReaderSettings* settings) {
  HANDLE file = CreateFileW(settings->path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    MessageBoxW(dialog, kReaderOpenFailedText, kReaderOpenFailedCaption, kStopBox);
    return 1;
  }
  const WCHAR* name = ReaderFileName(settings->path);
  const WCHAR* title = name[0] ? name : kUntitled;
  uint8_t head[3] = {};
  DWORD got = 0;
  if (!ReadFile(file, head, sizeof head, &got, nullptr)) got = 0;
  ReaderSettings request = *settings;
  WithoutSections(&request);
  request.encoding = ReaderEncodingOf(head, got, settings->encoding);
  BY_HANDLE_FILE_INFORMATION info{};
  const uint32_t time = GetFileInformationByHandle(file, &info) ? info.ftLastWriteTime.dwLowDateTime : 0;
  uint32_t length = FileSizeOf(file);
  if (request.encoding == kReaderGb2312 || request.encoding == kReaderBig5) {
    // Without a word Start would do nothing: the user learns why.
    if (!IsTextEncodingAvailable(AppEngine(), request.encoding, 1)) {
      CloseHandle(file);
      MessageBoxW(dialog, CodePageMissingText(request.encoding, true).c_str(), kReaderOpenFailedCaption, kStopBox);
      return Fail();
    }
    const int failed = ConvertToTempFile(file, request.encoding, &length);
    CloseHandle(file);
    if (failed == kReaderConvertZeroByte)
      MessageBoxW(dialog, ReaderZeroByteText(request.encoding).c_str(), kReaderOpenFailedCaption, kStopBox);
    if (failed) return Fail();
    request.encoding = kReaderUtf16Le;
  } else {
    ReaderState.file = file;
  }
  // The store keys a file by its name, not by the shorter title.
  if (!OpenOver(&request, title, ReadFileAt, ReaderState.file, name, length, time)) return Fail();
  return 0;
}

int OpenClipboardText(HWND dialog, const ReaderSettings* settings) {
  if (!OpenClipboard(dialog)) return 1;
  auto* text = static_cast<WCHAR*>(GetClipboardDataAlloc(CF_UNICODETEXT));
  CloseClipboard();
  if (!text) return 1;
  uint32_t units = 0;
  while (text[units]) ++units;
  if (units == 0) {
    LocalFree(text);
    return 1;
  }
  ReaderState.memory = ReaderMemorySource{reinterpret_cast<uint8_t*>(text), units * 2u, 0};
  ReaderSettings request = *settings;
  WithoutSections(&request);
  request.encoding = kReaderUtf16Le;
  if (!OpenOver(&request, kClipboardTitle, ReadMemoryAt, &ReaderState.memory, nullptr, units * 2u, 0)) return Fail();
  return 0;
}

}  // namespace

std::u16string ReaderZeroByteText(uint32_t encoding) {
  return std::u16string(u"Sorry, this file cannot be read as ") + (encoding == kReaderBig5 ? u"Big5" : u"GB-2312") +
         u" text: it holds a zero byte.";
}

uint32_t ReaderEncodingOf(const uint8_t* head, uint32_t count, uint32_t chosen) {
  if (count >= 2 && head[0] == 0xFE && head[1] == 0xFF) return kReaderUtf16Be;
  if (count >= 2 && head[0] == 0xFF && head[1] == 0xFE) return kReaderUtf16Le;
  if (count >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return kReaderUtf8;
  return chosen;
}

const WCHAR* ReaderFileName(const WCHAR* path) {
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\') name = p + 1;
  return name;
}

int ConvertReaderText(DictEngine* engine, uint32_t encoding, HANDLE from, HANDLE to, uint32_t* written) {
  *written = 0;
  if (SetFilePointer(from, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 1;
  std::vector<uint8_t> in(2 * kReaderConvertChunk);
  std::vector<WCHAR> out(2 * in.size() + 1);
  uint32_t tail = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, in.data() + tail, kReaderConvertChunk, &got, nullptr)) return 1;
    // A lead byte still waiting at the end of the file has no trail to
    // come: it is dropped.
    if (got == 0) return 0;
    const uint32_t have = tail + got;
    uint32_t consumed = have;
    uint32_t bytes = 0;
    if (DecodeTextToWide(engine, encoding, reinterpret_cast<const char*>(in.data()), out.data(),
                         static_cast<uint32_t>(out.size()), &consumed, &bytes) != 0)
      return 1;
    DWORD put = 0;
    if (bytes && (!WriteFile(to, out.data(), bytes, &put, nullptr) || put != bytes)) return 1;
    *written += bytes;
    tail = have - consumed;
    // Only half a character may wait for the next read; more means the
    // conversion stopped in the middle (a zero byte) and would never go on.
    if (tail > 1) return kReaderConvertZeroByte;
    if (tail) in[0] = in[consumed];
  }
}

int OpenReaderSource(HWND dialog, const ReaderSettings* settings) {
  CloseReaderSource();
  if (!settings || !AppEngine()) return 1;
  switch (settings->source) {
    case kReaderSourceDatabase:
      if (settings->firstId == kReaderNoDocumentId) return 1;
      return OpenOver(settings, nullptr, nullptr, nullptr, nullptr, 0, 0) ? 0 : 1;
    case kReaderSourceMemory:
      return OpenClipboardText(dialog, settings);
    default:
      return OpenTextFile(dialog, settings);
  }
}

int OpenReaderMemorySource(const WCHAR* text, uint32_t bytes, const ReaderSettings* settings) {
  CloseReaderSource();
  if (!text || !settings || !AppEngine()) return 1;
  uint32_t units = bytes / 2;
  if (units > 0 && text[units - 1] == 0) --units;
  // The caller's text goes away when the call returns (the definition is
  // replaced, the clipboard copy freed): the reader keeps its own.
  auto* copy = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, units ? units * 2u : 1u));
  if (!copy) return 1;
  if (units) std::memcpy(copy, text, units * 2u);
  ReaderState.memory = ReaderMemorySource{copy, units * 2u, 0};
  ReaderSettings request = *settings;
  WithoutSections(&request);
  request.source = kReaderSourceMemory;
  request.encoding = kReaderUtf16Le;
  if (!OpenOver(&request, kMemoryTitle, ReadMemoryAt, &ReaderState.memory, nullptr, units * 2u, 0)) return Fail();
  return 0;
}

void CloseReaderSource() {
  if (ReaderState.document) CloseReaderDocument(ReaderState.document);
  ReaderState.document = nullptr;
  DropTempFile();
  FreeMemoryText();
}

uint32_t ReadFileAt(void* file, void* buffer, uint32_t offset, uint32_t count) {
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  DWORD got = 0;
  if (!ReadFile(file, buffer, count, &got, nullptr)) return 0;
  return got;
}

uint32_t ReadMemoryAt(void* memory, void* buffer, uint32_t offset, uint32_t count) {
  const auto* m = static_cast<const ReaderMemorySource*>(memory);
  if (!m || !m->text || offset >= m->bytes) return 0;
  const uint32_t n = std::min(count, m->bytes - offset);
  std::memcpy(buffer, m->text + offset, n);
  return n;
}
