/*
 * Forwards each Windows query and C runtime call declared in system.h to whatever
 * CurrentSystemServices holds at the moment of the call, so a ScopedSystemServices in place
 * decides who answers. The crt file calls share one private FILE: fopen creates it around a
 * WritableFile from the file service, fprintf formats and, in text mode, widens line ends before
 * writing, and fclose deletes it. system hands the command to the interpreter, then reports the
 * result to the watcher, if there is one.
 */
#include "platform/system/system.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/system/drive_map.h"
#include "platform/text/cp932.h"

namespace crt {

// Heap-allocated by fopen and deleted by fclose, which releases the WritableFile with it.
struct FILE {
  std::unique_ptr<lvrd::WritableFile> file;
  bool text_mode = true;
};

}  // namespace crt

namespace {

// Only a double quote, bytes below 0x20 and 0x7F are refused; bytes from 0x80 up pass, so CP932
// double-byte text is accepted.
bool IsValidSystemDirectory(const std::string& text) {
  for (unsigned char c : text)
    if (c == '"' || c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

UINT GetDriveTypeA(LPCSTR root) {
  if (!root) return DRIVE_NO_ROOT_DIR;
  return lvrd::CurrentSystemServices().drives->DriveType(root);
}

BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* numberOfFreeClusters, DWORD* totalNumberOfClusters) {
  if (!root) {
    errno = EINVAL;
    return FALSE;
  }
  // The outputs are written only on success, and any null output pointer is skipped.
  auto figures = lvrd::CurrentSystemServices().drives->FreeSpace(root);
  if (!figures) return FALSE;
  if (sectorsPerCluster) *sectorsPerCluster = figures->sectors_per_cluster;
  if (bytesPerSector) *bytesPerSector = figures->bytes_per_sector;
  if (numberOfFreeClusters) *numberOfFreeClusters = figures->free_clusters;
  if (totalNumberOfClusters) *totalNumberOfClusters = figures->total_clusters;
  return TRUE;
}

LANGID GetSystemDefaultLangID() { return lvrd::CurrentSystemServices().language->SystemDefaultLanguage(); }

std::string PathAsCreated(LPCSTR path) { return lvrd::DropTrailingBlanksAndDots(path ? path : ""); }

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  const std::string directory = lvrd::CurrentSystemServices().system_directory.value_or("");
  if (directory.empty() || !IsValidSystemDirectory(directory)) return 0;
  auto length = static_cast<UINT>(directory.size());
  // Example: a 10-byte directory with size 10 returns 11, the room the NUL also needs; with size
  // 11 it copies 11 bytes and returns 10.
  if (!buffer || size <= length) return length + 1;
  std::memcpy(buffer, directory.c_str(), length + 1);
  return length;
}

namespace {

// 0 when the file service did what was asked of `path`, else -1 (errno set).
int FileCall(const char* path, bool (lvrd::FileService::*call)(std::string_view)) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  // The member pointer lets _access, _mkdir and remove share the null check; on failure errno
  // comes from the file service.
  return (lvrd::CurrentSystemServices().files->*call)(path) ? 0 : -1;
}

}  // namespace

namespace crt {

int _access(const char* path, int mode) {
  (void)mode;
  return FileCall(path, &lvrd::FileService::Exists);
}

int _mkdir(const char* path) { return FileCall(path, &lvrd::FileService::MakeDirectory); }
int remove(const char* path) { return FileCall(path, &lvrd::FileService::Remove); }

FILE* fopen(const char* path, const char* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  std::string_view mode_text = mode;
  // "x" last, as C11 has it: fail when the file exists.
  bool exclusive = !mode_text.empty() && mode_text.back() == 'x';
  if (exclusive) mode_text.remove_suffix(1);
  bool text_mode;
  if (mode_text == "w" || mode_text == "wt") {
    text_mode = true;
  } else if (mode_text == "wb") {
    text_mode = false;
  } else {
    errno = EINVAL;
    return nullptr;
  }
  auto file = lvrd::CurrentSystemServices().files->CreateForWriting(path, exclusive);
  if (!file) return nullptr;
  return new FILE{std::move(file), text_mode};
}

int fprintf(FILE* file, const char* format, ...) {
  if (!file || !format) {
    errno = EINVAL;
    return -1;
  }
  va_list arguments;
  va_start(arguments, format);
  va_list measuring;
  va_copy(measuring, arguments);
  // With a null buffer vsnprintf only measures; the copy is needed because a va_list can be walked
  // once. The buffer holds length + 1 so the NUL fits, then is trimmed back to length.
  int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  std::string formatted;
  if (length > 0) {
    formatted.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(formatted.data(), formatted.size(), format, arguments);
    formatted.resize(static_cast<size_t>(length));
  }
  va_end(arguments);
  if (length < 0) return -1;

  std::string bytes;
  if (file->text_mode) {
    for (char c : formatted) {
      // Example: "a\nb" writes the 4 bytes "a\r\nb" while 3 is returned.
      if (c == '\n') bytes += '\r';
      bytes += c;
    }
  } else {
    bytes = std::move(formatted);
  }
  return file->file->Write(bytes) ? length : -1;
}

int fclose(FILE* file) {
  if (!file) {
    errno = EINVAL;
    return EOF;
  }
  std::unique_ptr<FILE> owned(file);
  return owned->file->Close() ? 0 : EOF;
}

int system(const char* command) {
  if (!command) return 1;
  const lvrd::SystemServices& services = lvrd::CurrentSystemServices();
  lvrd::CommandWatcher* watcher = services.watcher;
  lvrd::CommandResult result = services.commands->Run(command, watcher);
  if (watcher) watcher->CommandRan(command, result);
  return result.status;
}

}  // namespace crt
