// Starting another program of the device. The program is a host file found
// through its device path ("\Program Files\Sorvi\Sorvi.exe" under the device
// root); the command line becomes its arguments, split at every single
// space, the reverse of how a program here joins its arguments into one
// line ("" gives none). The child inherits the environment, so it shares
// the device root and the folder of the window sockets ($SORVI_ROOT,
// $SORVI_IPC_DIR). Nobody waits for it: it is reaped when it ends.
#pragma once

#include "platform/types.h"

// Taken only as null, as the device takes them.
struct SECURITY_ATTRIBUTES;
struct STARTUPINFOW;

struct PROCESS_INFORMATION {
  HANDLE hProcess;  // null: no process handles here
  HANDLE hThread;   // null
  DWORD dwProcessId;
  DWORD dwThreadId;  // 0
};

// TRUE when the program was started. FALSE with the last error set:
// ERROR_INVALID_PARAMETER without an application name, or with an
// environment, a current folder or creation flags (none is supported);
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND / ERROR_INVALID_NAME for a
// path that names no file; ERROR_ACCESS_DENIED for a file that cannot be
// run (not executable, a folder); ERROR_NOT_ENOUGH_MEMORY when the host
// refuses the start.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                    SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags, void* environment,
                    LPCWSTR currentDirectory, STARTUPINFOW* startupInfo, PROCESS_INFORMATION* processInformation);
