/*
 * Emulates a Win32-style file API over host POSIX files. Device paths resolve to host paths, file
 * and find objects live in the kernel handle table, and each call maps onto open, pread, pwrite,
 * stat, rename and similar calls, turning errno into last-error codes. A process-wide multimap
 * keyed by device and inode holds each open handle's access and share mode. CreateFileW uses it to
 * refuse conflicting opens, DeleteFileW and MoveFileW use it to refuse while a handle lacks delete
 * sharing, and FileObject's destructor removes its entry. Per-call error injection lets tests make
 * the Nth call of an operation fail a set number of times. Find handles keep a sorted snapshot
 * taken by FindFirst, which FindNextFileW walks.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "platform/device_paths.h"
#include "platform/device_paths_internal.h"
#include "platform/errors.h"
#include "platform/kernel_objects.h"
#include "platform/lock_order.h"

namespace {

// --- Error injection ---

struct Injection {
  // An injection applies only while this is true; Injected clears it once the remaining failures
  // reach zero.
  bool active = false;
  // Calls still to let through before failures start; InjectFileError with nth 3 stores 2 here.
  DWORD skip = 0;
  DWORD error = 0;
  // Failures still to deliver; never zero while active, because InjectFileError sets active to
  // times > 0.
  DWORD times = 0;
};

lock_order::Mutex<lock_order::Rank::kFileInjection> g_injectMutex;
// One slot per FileCall, indexed by the enum value; InjectFileError ignores values at or past
// Count, so the index stays in range.
Injection g_inject[static_cast<int>(FileCall::Count)];
// Set by InjectFileError and cleared only by ClearFileErrorInjection; while false, Injected
// returns without taking g_injectMutex.
std::atomic<bool> g_anyInjection{false};

// TRUE (with the last error set) when this call of `call` is to fail.
bool Injected(FileCall call) {
  // Checked without the lock, so calls made while no injection is set never touch g_injectMutex.
  if (!g_anyInjection.load(std::memory_order_relaxed)) return false;
  std::lock_guard lock(g_injectMutex);
  Injection& in = g_inject[static_cast<int>(call)];
  if (!in.active) return false;
  // Example: InjectFileError(ReadFile, 3, e, 2) leaves skip 2, so calls 1 and 2 pass, calls 3 and
  // 4 fail with e, and then the slot turns inactive.
  if (in.skip > 0) {
    --in.skip;
    return false;
  }
  const DWORD error = in.error;
  if (--in.times == 0) in.active = false;
  SetLastError(error);
  return true;
}

// --- Sharing between handles of this process ---

struct FileId {
  // Identifies the host file itself, so two paths that reach the same inode share one set of
  // records.
  dev_t dev;
  ino_t ino;
  // Orders by device first, then by inode, as the multimap key needs.
  bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// Access and share mode asked for by one open handle; every open handle of a file adds its own
// record.
struct OpenRecord {
  DWORD access;
  DWORD share;
};

lock_order::Mutex<lock_order::Rank::kFileShares> g_shareMutex;
// Guarded by g_shareMutex. Several records may sit under one FileId.
std::multimap<FileId, OpenRecord> g_opens;
// Counts descriptors held by FileObjects; CreateFileW increments it and the destructor decrements
// it.
std::atomic<DWORD> g_openFiles{0};

// GENERIC_ALL counts as both reading and writing in these two tests.
bool Reads(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL); }
bool Writes(DWORD access) { return access & (GENERIC_WRITE | GENERIC_ALL); }

// Checked both ways: the new open must be allowed by the other handle's share mode, and the other
// handle's access must be allowed by the new share mode. Example: an existing read handle sharing
// only FILE_SHARE_READ makes a new write open conflict at the second test.
bool Conflicts(DWORD access, DWORD share, const OpenRecord& other) {
  if (Reads(access) && !(other.share & FILE_SHARE_READ)) return true;
  if (Writes(access) && !(other.share & FILE_SHARE_WRITE)) return true;
  if (Reads(other.access) && !(share & FILE_SHARE_READ)) return true;
  if (Writes(other.access) && !(share & FILE_SHARE_WRITE)) return true;
  return false;
}

// TRUE when some open handle of the file does not allow deleting/renaming it.
bool DeleteBlocked(const std::string& host) {
  struct stat st;
  // A path that cannot be stat'ed cannot match any record, so it is not blocked; the following
  // unlink or rename then reports the real error.
  if (stat(host.c_str(), &st) != 0) return false;
  std::lock_guard lock(g_shareMutex);
  auto range = g_opens.equal_range(FileId{st.st_dev, st.st_ino});
  for (auto it = range.first; it != range.second; ++it)
    if (!(it->second.share & FILE_SHARE_DELETE)) return true;
  return false;
}

struct FileObject : KernelObject {
  FileObject() : KernelObject(KernelKind::File) {}
  // Runs when the last reference drops, including each early return in CreateFileW after the
  // object is made, so it both removes the share record and closes the descriptor.
  ~FileObject() override {
    if (registered) {
      std::lock_guard lock(g_shareMutex);
      auto range = g_opens.equal_range(id);
      for (auto it = range.first; it != range.second; ++it) {
        // Records with equal access and share are interchangeable, so erasing the first match and
        // stopping removes exactly this handle's contribution.
        if (it->second.access == record.access && it->second.share == record.share) {
          g_opens.erase(it);
          break;
        }
      }
    }
    // fd stays -1 until CreateFileW assigns an opened descriptor.
    if (fd >= 0) {
      close(fd);
      --g_openFiles;
    }
  }
  int fd = -1;
  DWORD access = 0;
  // The handle's file pointer, kept here rather than in the descriptor:
  // reads and writes go to it with pread/pwrite, so moving it (SetFilePointer
  // before each read of a data file's block) costs no system call.
  std::atomic<LONGLONG> position{0};
  // id and record are kept so the destructor can find the entry to erase.
  FileId id{};
  OpenRecord record{};
  // Set only after the record is inserted, so an object destroyed before that, such as one refused
  // for sharing, never erases a record that belongs to another handle.
  bool registered = false;
};

// Fails with ERROR_INVALID_HANDLE when the handle is unknown or is not a file handle.
std::shared_ptr<FileObject> GetFile(HANDLE h) {
  auto object = KernelHandleGet(h, KernelKind::File);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<FileObject>(object);
}

// --- Host metadata ---

FILETIME ToFileTime(const timespec& ts) {
  // FILETIME counts 100 ns ticks since 1601; seconds are scaled by 10,000,000 ticks, and the
  // constant is the Unix epoch expressed in those ticks. Example: tv_sec 1, tv_nsec 500 gives
  // 10,000,005 + 116444736000000000.
  const ULONGLONG v = static_cast<ULONGLONG>(static_cast<LONGLONG>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100) +
                      116444736000000000ull;
  // Low 32 bits first, then the high 32 bits.
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

DWORD Attributes(const struct stat& st) {
  // Anything that is not a directory is reported as an archive file. Read-only follows only the
  // owner's write bit.
  DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

void FillAttributeData(const struct stat& st, WIN32_FILE_ATTRIBUTE_DATA* d) {
  d->dwFileAttributes = Attributes(st);
  d->ftLastWriteTime = ToFileTime(st.st_mtim);
  d->ftCreationTime = d->ftLastWriteTime;
  d->ftLastAccessTime = ToFileTime(st.st_atim);
  // Directories report size 0 whatever st_size the host gives.
  const ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
  d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d->nFileSizeLow = static_cast<DWORD>(size);
}

// Rejects empty names and names whose terminator would not fit in MAX_PATH units; out must hold
// MAX_PATH units.
bool CopyName(const std::u16string& name, WCHAR* out) {
  if (name.empty() || name.size() >= MAX_PATH) return false;
  std::copy(name.begin(), name.end(), out);
  out[name.size()] = 0;
  return true;
}

// Resolves `path` to an existing entry (folder links count as missing).
bool ResolveExisting(LPCWSTR path, ResolvedPath* r) {
  if (!ResolveDevicePath(path, r)) return false;
  // Folder links are reported as not found, so no caller of this helper follows them.
  if (r->kind == HostEntryKind::Missing || r->kind == HostEntryKind::FolderLink) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

// --- Wildcards ---

bool HasWildcards(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

// Glob match with one backtrack point at the last '*'. '?' takes exactly one unit, and letters
// compare after FoldCaseUnit. Example: "a*c" against "abbc" matches 'a', records the star, fails
// 'c' against 'b' twice while retrying from name positions 2 and 3, then matches 'c' and ends with
// p equal to the pattern size.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
  // "*.*" matches names without a dot too, as on the device.
  if (pattern == u"*.*") return true;
  // starP is npos until a '*' is seen; starN is the name position the last star has absorbed up
  // to.
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || FoldCaseUnit(pattern[p]) == FoldCaseUnit(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// A snapshot of matching entries taken by FindFirst; next is the index FindNextFileW hands out
// next.
struct FindObject : KernelObject {
  FindObject() : KernelObject(KernelKind::Find) {}
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

// False when the entry cannot be stat'ed or its name does not fit cFileName; callers then drop it.
bool FillFindData(const std::string& host, const std::u16string& name, WIN32_FIND_DATAW* d) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  WIN32_FILE_ATTRIBUTE_DATA a;
  FillAttributeData(st, &a);
  *d = WIN32_FIND_DATAW{};
  d->dwFileAttributes = a.dwFileAttributes;
  d->ftCreationTime = a.ftCreationTime;
  d->ftLastAccessTime = a.ftLastAccessTime;
  d->ftLastWriteTime = a.ftLastWriteTime;
  d->nFileSizeHigh = a.nFileSizeHigh;
  d->nFileSizeLow = a.nFileSizeLow;
  return CopyName(name, d->cFileName);
}

// Opens a host path that must name a regular file. O_NONBLOCK keeps the open
// of a FIFO or a device from waiting for a peer that never comes; anything
// but a regular file is then refused (ERROR_ACCESS_DENIED, errno EACCES), and
// the descriptor blocks again as an ordinary file's does.
int OpenRegularFile(const std::string& host, int flags, mode_t mode = 0644) {
  // mode matters only when the caller passes O_CREAT.
  const int fd = open(host.c_str(), flags | O_NONBLOCK, mode);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return -1;
  }
  struct stat st;
  // Checks the opened descriptor rather than the path, so the check and the later use refer to the
  // same file.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    errno = EACCES;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Copies a host file to a new host file; on failure nothing is left behind.
bool CopyHostFile(const std::string& from, const std::string& to) {
  // Going through OpenRegularFile means a FIFO or device source is refused instead of read.
  const int in = OpenRegularFile(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // O_EXCL means an existing target is never overwritten; the open then fails with an
  // errno-derived error.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    SetLastError(ErrorFromErrno(errno));
    close(in);
    return false;
  }
  std::vector<BYTE> buffer(64 * 1024);
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 is end of file and counts as success; a negative return is a read error.
      ok = n == 0;
      break;
    }
    // Loops over partial writes until the whole chunk is written or a write fails.
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
    if (!ok) break;
  }
  // errno here still comes from the failing read or write.
  if (!ok) SetLastError(ErrorFromErrno(errno));
  close(in);
  // A failing close of the target also fails the copy, because errors from earlier writes can be
  // reported there.
  if (close(out) != 0) ok = false;
  // The partial target is removed, so a failed copy leaves no new file behind.
  if (!ok) unlink(to.c_str());
  return ok;
}

// Without wildcards in the last component, this reports the one named entry. With wildcards, it
// lists the folder, filters by name and kind, and sorts the result. Either way, no entries gives
// ERROR_FILE_NOT_FOUND.
HANDLE FindFirst(LPCWSTR pattern, WIN32_FIND_DATAW* data, bool foldersOnly) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (Injected(FileCall::FindFirstFile)) return INVALID_HANDLE_VALUE;
  std::u16string folder, last;
  SplitDevicePath(pattern, &folder, &last);
  auto find = std::make_shared<FindObject>();
  if (!HasWildcards(last)) {
    ResolvedPath r;
    if (!ResolveExisting(pattern, &r)) return INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW d;
    // The root has no name of its own to report.
    if (r.isRoot || !FillFindData(r.host, r.lastName, &d)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    // A file found while foldersOnly is set is dropped, which leaves entries empty and ends in
    // ERROR_FILE_NOT_FOUND below.
    if (!foldersOnly || (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) find->entries.push_back(d);
  } else {
    ResolvedPath r;
    // A pattern with no folder part, such as "*.txt", searches the root "\".
    const std::u16string folderPath = folder.empty() ? std::u16string(u"\\") : folder;
    if (!ResolveDevicePath(folderPath.c_str(), &r) || r.kind != HostEntryKind::Folder) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    if (!ListHostFolder(r.host, &names)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    for (const std::string& n : names) {
      const std::u16string wide = Utf8ToUtf16(n);
      // Names that do not survive the round trip could not be opened again.
      if (Utf16ToUtf8(wide) != n || !Matches(last, wide)) continue;
      const std::string host = r.host + "/" + n;
      const HostEntryKind kind = HostKind(host);
      // Entries that vanished since listing, and folder links, are skipped just as ResolveExisting
      // would skip them.
      if (kind == HostEntryKind::Missing || kind == HostEntryKind::FolderLink) continue;
      if (foldersOnly && kind != HostEntryKind::Folder) continue;
      WIN32_FIND_DATAW d;
      if (FillFindData(host, wide, &d)) find->entries.push_back(d);
    }
    // Case-insensitive order, with ties broken by raw code units, so names that differ only in
    // case always come out in the same order.
    std::sort(find->entries.begin(), find->entries.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
      const std::u16string_view x(a.cFileName), y(b.cFileName);
      const int c = CompareIgnoreCase(x, y);
      return c != 0 ? c < 0 : x < y;
    });
  }
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = find->entries[0];
  find->next = 1;
  // If no handle can be made, the snapshot is freed when find goes out of scope.
  HANDLE h = KernelHandleCreate(find);
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace

// nth is 1-based, and 0 is treated as 1. times 0 leaves the slot inactive. Each call replaces any
// earlier injection for that FileCall.
void InjectFileError(FileCall call, DWORD nth, DWORD error, DWORD times) {
  if (call >= FileCall::Count) return;
  std::lock_guard lock(g_injectMutex);
  Injection& in = g_inject[static_cast<int>(call)];
  in.active = times > 0;
  in.skip = nth > 0 ? nth - 1 : 0;
  in.error = error;
  in.times = times;
  // Set even when times is 0; Injected then takes the lock and finds the slot inactive.
  g_anyInjection = true;
}

void ClearFileErrorInjection() {
  std::lock_guard lock(g_injectMutex);
  for (Injection& in : g_inject) in = Injection();
  g_anyInjection = false;
}

DWORD GetOpenFileHandleCount() { return g_openFiles.load(); }

// Validates the disposition, resolves the path, refuses folders, and checks whether the file
// exists against the disposition. It then opens the file, registers the share record under the
// lock, truncates if asked, and finally makes a handle. Each failure after the FileObject exists
// relies on its destructor to close the descriptor.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
  if (Injected(FileCall::CreateFile)) return INVALID_HANDLE_VALUE;
  // Relies on the five dispositions being consecutive values from CREATE_NEW to TRUNCATE_EXISTING.
  // TRUNCATE_EXISTING also needs write access.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !Writes(access))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  ResolvedPath r;
  if (!ResolveDevicePath(path, &r)) return INVALID_HANDLE_VALUE;
  if (r.kind == HostEntryKind::Folder || r.kind == HostEntryKind::FolderLink) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Decided at resolve time. If a file appears before the open, O_EXCL fails with EEXIST, which is
  // turned into ERROR_FILE_EXISTS below.
  const bool existed = r.kind == HostEntryKind::File;
  if (existed && disposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  if (!existed && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC;
  // Access with neither read nor write bits opens read-only.
  if (Reads(access) && Writes(access)) flags |= O_RDWR;
  else if (Writes(access)) flags |= O_WRONLY;
  else flags |= O_RDONLY;
  // Files this call creates are created exclusively, so the call cannot open one made by someone
  // else in between.
  if (!existed) flags |= O_CREAT | O_EXCL;
  const int fd = OpenRegularFile(r.host, flags);
  if (fd < 0) {
    // For any other errno, the last error set by OpenRegularFile stands.
    if (errno == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  auto file = std::make_shared<FileObject>();
  file->fd = fd;
  ++g_openFiles;
  file->access = access;
  struct stat st;
  fstat(fd, &st);
  file->id = FileId{st.st_dev, st.st_ino};
  file->record = OpenRecord{access, shareMode};
  {
    std::lock_guard lock(g_shareMutex);
    auto range = g_opens.equal_range(file->id);
    for (auto it = range.first; it != range.second; ++it) {
      if (Conflicts(access, shareMode, it->second)) {
        // A file this call created is removed again, so a refused create leaves nothing behind.
        if (!existed) unlink(r.host.c_str());
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;  // file closes the descriptor
      }
    }
    g_opens.emplace(file->id, file->record);
    file->registered = true;
  }
  // Truncation comes after the share check, so an open refused for sharing never empties a file
  // another handle is using.
  if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && ftruncate(fd, 0) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  HANDLE h = KernelHandleCreate(file);
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  // ERROR_ALREADY_EXISTS accompanies success when CREATE_ALWAYS or OPEN_ALWAYS found an existing
  // file.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                         : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, LPOVERLAPPED overlapped) {
  // Zeroed first, so injected and early failures report no bytes read.
  if (read) *read = 0;
  if (Injected(FileCall::ReadFile)) return FALSE;
  auto f = GetFile(file);
  if (!f) return FALSE;
  if (overlapped || (!buffer && toRead > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Reads(f->access)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Each call reads from a snapshot of the position and stores its end afterwards. Concurrent
  // calls on one handle can therefore overlap, and the last store wins.
  const LONGLONG from = f->position;
  DWORD done = 0;
  while (done < toRead) {
    const ssize_t n = ::pread(f->fd, static_cast<BYTE*>(buffer) + done, toRead - done, from + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(ErrorFromErrno(errno));
      // On error, the position still advances past the bytes already read, and *read reports them.
      f->position = from + done;
      if (read) *read = done;
      return FALSE;
    }
    // End of file is not an error: the call returns TRUE with fewer bytes. Example: position 100,
    // toRead 50 on a 120-byte file reads 20, sets the position to 120 and returns TRUE.
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  f->position = from + done;
  if (read) *read = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  if (Injected(FileCall::WriteFile)) return FALSE;
  auto f = GetFile(file);
  if (!f) return FALSE;
  if (overlapped || (!buffer && toWrite > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Writes(f->access)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const LONGLONG from = f->position;
  DWORD done = 0;
  while (done < toWrite) {
    // Writes at the stored position; a position past the end extends the file on the host.
    const ssize_t n = ::pwrite(f->fd, static_cast<const BYTE*>(buffer) + done, toWrite - done, from + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(ErrorFromErrno(errno));
      f->position = from + done;
      if (written) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  f->position = from + done;
  if (written) *written = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  if (Injected(FileCall::SetFilePointer)) return INVALID_SET_FILE_POINTER;
  auto f = GetFile(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With a high part, it supplies the upper 32 bits and distance the lower 32, taken unsigned.
  // Example: high -1 with distance -16 combines to -16. Without a high part, distance is
  // sign-extended.
  LONGLONG move = distanceHigh ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh))
                                                        << 32) |
                                                       static_cast<DWORD>(distance))
                               : static_cast<LONGLONG>(distance);
  LONGLONG base;
  if (method == FILE_BEGIN) {
    base = 0;
  } else if (method == FILE_CURRENT) {
    base = f->position;
  } else if (method == FILE_END) {
    struct stat st;
    // fstat failure yields -1, which the check below reports using errno.
    base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // Only the FILE_END branch can make base negative, because every stored position is at least 0.
  if (base < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  const LONGLONG target = base + move;
  // Without a high part the position must fit the 32-bit result.
  if (target < 0 || (!distanceHigh && target > 0xFFFFFFFELL)) {
    SetLastError(target < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  f->position = target;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(target) >> 32);
  SetLastError(ERROR_SUCCESS);
  // Returns the low 32 bits. With a high part, a low value equal to INVALID_SET_FILE_POINTER can
  // still be a success, marked by ERROR_SUCCESS.
  return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  if (Injected(FileCall::GetFileSize)) return INVALID_FILE_SIZE;
  auto f = GetFile(file);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  const ULONGLONG size = static_cast<ULONGLONG>(st.st_size);
  // A low result equal to INVALID_FILE_SIZE is a success when the last error is ERROR_SUCCESS.
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE file) {
  auto f = GetFile(file);
  if (!f) return FALSE;
  // The file is cut or extended to the handle's position; the position itself does not move.
  const off_t pos = static_cast<off_t>(f->position);
  if (!Writes(f->access)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (pos < 0 || ftruncate(f->fd, pos) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = GetFile(file);
  if (!f) return FALSE;
  // EINVAL means the descriptor does not support syncing, and that case counts as success.
  if (fsync(f->fd) != 0 && errno != EINVAL) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  if (Injected(FileCall::GetFileInformation)) return FALSE;
  auto f = GetFile(file);
  if (!f) return FALSE;
  struct stat st;
  if (!info || fstat(f->fd, &st) != 0) {
    // A null info gives ERROR_INVALID_PARAMETER; otherwise the error comes from fstat's errno.
    SetLastError(info ? ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WIN32_FILE_ATTRIBUTE_DATA a;
  FillAttributeData(st, &a);
  *info = BY_HANDLE_FILE_INFORMATION{};
  info->dwFileAttributes = a.dwFileAttributes;
  info->ftCreationTime = a.ftCreationTime;
  info->ftLastAccessTime = a.ftLastAccessTime;
  info->ftLastWriteTime = a.ftLastWriteTime;
  // Volume serial and file index come from st_dev and the 64-bit inode, so two handles of the same
  // host file report equal values.
  info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  info->nFileSizeHigh = a.nFileSizeHigh;
  info->nFileSizeLow = a.nFileSizeLow;
  info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  info->nFileIndexHigh = static_cast<DWORD>(static_cast<ULONGLONG>(st.st_ino) >> 32);
  info->nFileIndexLow = static_cast<DWORD>(st.st_ino);
  return TRUE;
}

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (Injected(FileCall::GetFileAttributes)) return FALSE;
  // Only the standard level is served; info must point to a WIN32_FILE_ATTRIBUTE_DATA.
  if (level != GetFileExInfoStandard || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ResolvedPath r;
  if (!ResolveExisting(path, &r)) return FALSE;
  struct stat st;
  if (stat(r.host.c_str(), &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  FillAttributeData(st, static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info));
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  // On failure, the last error is the one left by GetFileAttributesExW.
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &d)) return INVALID_FILE_ATTRIBUTES;
  return d.dwFileAttributes;
}

BOOL DeleteFileW(LPCWSTR path) {
  if (Injected(FileCall::DeleteFile)) return FALSE;
  ResolvedPath r;
  if (!ResolveExisting(path, &r)) return FALSE;
  // Only files can be deleted here; a folder gives ERROR_ACCESS_DENIED.
  if (r.kind != HostEntryKind::File) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Any open handle without FILE_SHARE_DELETE blocks the delete, including CopyFileW's handles,
  // which never ask for it.
  if (DeleteBlocked(r.host)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (unlink(r.host.c_str()) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  if (Injected(FileCall::CreateDirectory)) return FALSE;
  ResolvedPath r;
  if (!ResolveDevicePath(path, &r)) return FALSE;
  // Any existing entry, folder links included, gives ERROR_ALREADY_EXISTS.
  if (r.kind != HostEntryKind::Missing) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (mkdir(r.host.c_str(), 0755) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  ResolvedPath r;
  if (!ResolveExisting(path, &r)) return FALSE;
  // The root gives ERROR_ACCESS_DENIED and a file gives ERROR_DIRECTORY.
  if (r.isRoot || r.kind != HostEntryKind::Folder) {
    SetLastError(r.isRoot ? ERROR_ACCESS_DENIED : ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(r.host.c_str()) != 0) {
    // POSIX lets rmdir report a non-empty folder as EEXIST or ENOTEMPTY; EEXIST is mapped here,
    // and ENOTEMPTY goes through ErrorFromErrno.
    SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
  if (Injected(FileCall::MoveFile)) return FALSE;
  ResolvedPath a, b;
  if (!ResolveExisting(from, &a) || !ResolveDevicePath(to, &b)) return FALSE;
  if (a.isRoot) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::string target = b.host;
  // An existing target is accepted only when it is the same inode as the source, which is the
  // case-only rename.
  if (b.kind != HostEntryKind::Missing) {
    // Changing only the case of a name is a rename of the same entry.
    struct stat sa, sb;
    if (stat(a.host.c_str(), &sa) != 0 || stat(b.host.c_str(), &sb) != 0 || sa.st_ino != sb.st_ino ||
        sa.st_dev != sb.st_dev) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    std::u16string folder, last;
    SplitDevicePath(to, &folder, &last);
    // The target is rebuilt from the parent folder and the name as the caller spelled it, so the
    // new case reaches the host. Example: "\Data\a.txt" to "\Data\A.TXT" gives parentHost +
    // "/A.TXT".
    target = b.parentHost + "/" + Utf16ToUtf8(last);
  }
  // Only files are checked against open handles; folders are not.
  if (a.kind == HostEntryKind::File && DeleteBlocked(a.host)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // A folder cannot move into itself.
  if (a.kind == HostEntryKind::Folder && target.compare(0, a.host.size() + 1, a.host + "/") == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (rename(a.host.c_str(), target.c_str()) != 0) {
    // A storage card may be another host file system: files move by copy.
    if (errno == EXDEV && a.kind == HostEntryKind::File) return CopyHostFile(a.host, target) && unlink(a.host.c_str()) == 0;
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// Built on the handle API, so share checks apply: the source is opened sharing reads only, and the
// target with no sharing.
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  HANDLE in = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE out = CreateFileW(to, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // Saved before CloseHandle, so the caller sees why the target open failed.
    const DWORD e = GetLastError();
    CloseHandle(in);
    SetLastError(e);
    return FALSE;
  }
  std::vector<BYTE> buffer(64 * 1024);
  BOOL ok = TRUE;
  for (;;) {
    DWORD n = 0, w = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      ok = FALSE;
      break;
    }
    // Zero bytes read means the source is exhausted.
    if (n == 0) break;
    if (!WriteFile(out, buffer.data(), n, &w, nullptr) || w != n) {
      ok = FALSE;
      break;
    }
  }
  // On success this is the ERROR_SUCCESS set by the last ReadFile.
  const DWORD e = GetLastError();
  CloseHandle(in);
  CloseHandle(out);
  if (!ok) {
    // Runs after both handles are closed; the target was opened with share 0, so DeleteBlocked
    // would refuse while it stayed open.
    DeleteFileW(to);
    SetLastError(e);
  }
  return ok;
}

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) { return FindFirst(pattern, data, false); }

HANDLE FindFirstFileExW(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS search,
                        LPVOID filter, DWORD flags) {
  // Only the standard level, no filter and no flags are accepted; FindExSearchLimitToDirectories
  // turns on foldersOnly.
  if (level != FindExInfoStandard || filter || flags != 0 ||
      (search != FindExSearchNameMatch && search != FindExSearchLimitToDirectories)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirst(pattern, static_cast<WIN32_FIND_DATAW*>(data), search == FindExSearchLimitToDirectories);
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) {
  auto object = KernelHandleGet(find, KernelKind::Find);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The kind was checked by KernelHandleGet, so the static cast matches the object.
  auto* f = static_cast<FindObject*>(object.get());
  if (f->next >= f->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = f->entries[f->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (!KernelHandleRemove(find, KernelKind::Find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Builds the folder, up to three prefix characters, an uppercase hex number and ".tmp". A nonzero
// unique only forms the name, using its low 16 bits, and creates nothing. Zero tries counter
// values, creating each name with CREATE_NEW until one succeeds, and returns the number used.
UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out) {
  if (!folder || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ResolvedPath r;
  if (!ResolveDevicePath(folder, &r)) return 0;
  if (r.kind != HostEntryKind::Folder) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::u16string base(folder);
  // A separator is added unless the folder already ends with one.
  if (base.empty() || (base.back() != u'\\' && base.back() != u'/')) base += u'\\';
  for (int i = 0; prefix && prefix[i] && i < 3; ++i) base += prefix[i];
  // Seeded from the process id, so separate processes start at different numbers; the counter is
  // shared by all calls in the process.
  static std::atomic<UINT> counter{static_cast<UINT>(getpid())};
  const bool pick = unique == 0;
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    // Example: counter 0x12345 gives number 0x2345 and the name "<folder>\<prefix>2345.tmp".
    UINT number = pick ? (counter++ & 0xFFFF) : (unique & 0xFFFF);
    if (number == 0) continue;
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string digits;
    // Uppercase hex without leading zeros, built from the lowest digit up.
    for (UINT v = number; v; v >>= 4) digits.insert(digits.begin(), kHex[v & 15]);
    const std::u16string name = base + digits + u".tmp";
    // Counts the name without its terminator, so the name plus terminator fits an out buffer of
    // MAX_PATH units.
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    if (!pick) {
      std::copy(name.begin(), name.end(), out);
      out[name.size()] = 0;
      return number;
    }
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      std::copy(name.begin(), name.end(), out);
      out[name.size()] = 0;
      return number;
    }
    // Any failure other than an existing name ends the search with that error.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

// Parses an ASCII fopen mode, opens the host file through OpenRegularFile with matching flags,
// then wraps the stream in a cookie stream. Errors are reported through errno, not the last error.
FILE* _wfopen(LPCWSTR path, LPCWSTR mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  std::string m;
  for (LPCWSTR p = mode; *p; ++p) {
    if (*p > 0x7F) {
      errno = EINVAL;
      return nullptr;
    }
    m.push_back(static_cast<char>(*p));
  }
  const std::string cookieMode = m;
  m += 'e';  // close-on-exec
  ResolvedPath r;
  if (!ResolveDevicePath(path, &r)) {
    // Path-not-found becomes ENOENT; any other resolve failure becomes EINVAL.
    errno = GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EINVAL;
    return nullptr;
  }
  if (r.kind == HostEntryKind::Folder || r.kind == HostEntryKind::FolderLink) {
    errno = EISDIR;
    return nullptr;
  }
  // As fopen would open it, but through OpenRegularFile: a FIFO or device
  // named like a file is refused instead of waited on.
  int flags = O_CLOEXEC;
  const bool update = m.find('+') != std::string::npos;
  // The first character picks the base flags, and a '+' anywhere makes the stream read-write.
  // Example: "rb+" gives O_RDWR.
  switch (m.empty() ? 0 : m[0]) {
    case 'r':
      flags |= update ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      return nullptr;
  }
  // 'x' adds O_EXCL, so an existing file makes the open fail.
  if (m.find('x') != std::string::npos) flags |= O_EXCL;
  const int fd = OpenRegularFile(r.host, flags);
  if (fd < 0) return nullptr;
  // fdopen owns the descriptor only on success, so it is closed by hand here on failure.
  FILE* host = fdopen(fd, cookieMode.c_str());
  if (!host) {
    close(fd);
    return nullptr;
  }
  // The caller's FILE reads through a cookie so that tests can make its
  // reads fail (FileCall::StreamRead) as a removed storage card does.
  cookie_io_functions_t io{};
  io.read = [](void* c, char* buffer, size_t size) -> ssize_t {
    FILE* f = static_cast<FILE*>(c);
    if (Injected(FileCall::StreamRead)) return -1;
    size_t n = std::fread(buffer, 1, size, f);
    // Returning -1 marks an error; 0 marks end of file.
    return n == 0 && std::ferror(f) ? -1 : static_cast<ssize_t>(n);
  };
  io.write = [](void* c, const char* buffer, size_t size) -> ssize_t {
    size_t n = std::fwrite(buffer, 1, size, static_cast<FILE*>(c));
    return n == 0 && size != 0 ? -1 : static_cast<ssize_t>(n);
  };
  io.seek = [](void* c, off64_t* offset, int whence) -> int {
    FILE* f = static_cast<FILE*>(c);
    // Seeks the host stream and reports its new offset back through *offset.
    if (fseeko(f, *offset, whence) != 0) return -1;
    *offset = ftello(f);
    return 0;
  };
  // Closing the wrapped stream closes the host stream and, with it, the descriptor.
  io.close = [](void* c) -> int { return std::fclose(static_cast<FILE*>(c)); };
  FILE* wrapped = fopencookie(host, cookieMode.c_str(), io);
  if (!wrapped) {
    std::fclose(host);
    return nullptr;
  }
  // Unbuffered: the host FILE buffers, and every read reaches the cookie
  // where an injected failure can meet it.
  setvbuf(wrapped, nullptr, _IONBF, 0);
  return wrapped;
}

// Always fails with ERROR_INVALID_PARAMETER, zeroing info when given.
BOOL CeOidGetInfo(CEOID, CEOIDINFO* info) {
  if (info) *info = CEOIDINFO{};
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Returns a new close-on-exec descriptor for a handle opened with read access; the caller owns it
// and must close it. It is not counted in g_openFiles. Because this module reads with pread, the
// duplicate's shared descriptor offset does not track the handle's position.
int DuplicateReadDescriptor(HANDLE file) {
  auto f = GetFile(file);
  if (!f) return -1;
  if (!Reads(f->access)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  const int fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) SetLastError(ErrorFromErrno(errno));
  return fd;
}
