// The Windows system queries and C runtime calls the installer's own code
// uses, answered by the current system services (system_services.h).
//
// Narrow strings are CP932; paths and roots are Windows paths mapped onto
// Linux directories by the drive map (LVRD_DRIVE_<L>).
#pragma once

#include <string>

#include "platform/win32/win_types.h"
#include "platform/system/system_services.h"

// DRIVE_* of a root `X:\`, `X:` or `X:/`; DRIVE_NO_ROOT_DIR for any other
// text, an unmapped letter or a missing directory.
UINT GetDriveTypeA(LPCSTR root);

// Free space of the drive of `root` in 512-byte sectors and clusters; FALSE
// when the root names no mapped, existing directory (outputs untouched).
BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* numberOfFreeClusters, DWORD* totalNumberOfClusters);

// The LANGID of the system's default language.
LANGID GetSystemDefaultLangID();

// Copies the system directory into `buffer` and returns its length without
// the NUL; when `size` is too small, copies nothing and returns the length
// needed including the NUL; 0 when the text holds a double quote or a
// control character.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// The name `path` gets when it is created: the blanks and dots that end its
// components dropped, as Windows drops them.
std::string PathAsCreated(LPCSTR path);

namespace crt {

struct FILE;

// 0 when anything exists at `path`, -1 (errno set) otherwise. `mode` is not
// checked beyond existence.
int _access(const char* path, int mode);

// Creates one directory level; 0, or -1 (errno set) when it exists, its
// parent is missing, or it cannot be made.
int _mkdir(const char* path);

// Removes the file `path` (never a directory); 0, or -1 (errno set).
int remove(const char* path);
// Opens `path` for writing: "w" and "wt" in text mode (every "\n" is written
// as CR LF), "wb" in binary mode; with a trailing "x" ("wx", "wbx") an
// existing file or a link fails (EEXIST), and so does a linked directory.
// Null (errno set) on failure or another mode.
FILE* fopen(const char* path, const char* mode);

// The number of bytes the format produced (before CR LF translation), or a
// negative value when they cannot be written.
int fprintf(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// 0, or EOF when flushing or closing failed; a full disk shows here. The
// file is released either way.
int fclose(FILE* file);

// Runs `command` through the command interpreter and returns its status
// (see CommandInterpreter::Run), then writes the transcript's run line. A
// null command asks whether an interpreter exists: 1.
int system(const char* command);

}  // namespace crt
