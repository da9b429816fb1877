/*
 * Exercises the runtime file calls (crt::_mkdir, _access, fopen, fprintf, fclose) against a real
 * temporary directory that ScopedTemporaryDrive maps as C:. The fixture's helpers check results
 * with plain Linux calls on that directory, going around the code under test. The tests cover
 * one-level directory creation, existence checks, and errno for unmappable texts. They also cover
 * CR LF translation in text mode, exclusive creation that refuses links, CP932 names stored as
 * UTF-8, and write errors that surface only when fclose flushes. The tmpfs tests skip when
 * mounting is not permitted.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/system/fakes/temporary_drive.h"
#include "platform/system/system.h"
#include "platform/text/cp932.h"
#include "tests/support/tmpfs_mount.h"

namespace lvrd {
namespace {

using text::Utf8ToCp932;

class FilesTest : public ::testing::Test {
 protected:
  // The Linux path of a name under the drive, used to check what the crt calls did.
  std::string OnDisk(const std::string& relative) const { return drive_.Directory() + "/" + relative; }

  bool IsDirectory(const std::string& relative) const {
    struct stat status;
    return stat(OnDisk(relative).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  }

  std::string Contents(const std::string& relative) const {
    // Binary mode, so CR LF written by the code under test reads back unchanged.
    std::ifstream in(OnDisk(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  ScopedTemporaryDrive drive_;
};

TEST_F(FilesTest, MakeDirectoryOneLevelOnly) {
  EXPECT_EQ(crt::_mkdir("C:\\Lumivard"), 0);
  EXPECT_TRUE(IsDirectory("Lumivard"));

  errno = 0;
  EXPECT_EQ(crt::_mkdir("C:\\Lumivard"), -1) << "it exists";
  EXPECT_EQ(errno, EEXIST);

  errno = 0;
  // _mkdir never creates parents: the missing parent stays absent and errno is ENOENT.
  EXPECT_EQ(crt::_mkdir("C:\\missing\\child"), -1) << "never recursive";
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(IsDirectory("missing"));

  EXPECT_EQ(crt::_mkdir("C:\\Lumivard\\sub\\"), 0) << "a trailing backslash is fine";
  EXPECT_TRUE(IsDirectory("Lumivard/sub"));
}

TEST_F(FilesTest, AccessSeesFilesAndDirectories) {
  ASSERT_EQ(mkdir(OnDisk("dir").c_str(), 0755), 0);
  std::ofstream(OnDisk("dir/file")) << "x";
  ASSERT_EQ(symlink("/nonexistent/lvrd", OnDisk("dangling").c_str()), 0);

  EXPECT_EQ(crt::_access("C:\\dir", 0), 0);
  EXPECT_EQ(crt::_access("C:\\dir\\file", 0), 0);
  EXPECT_EQ(crt::_access("c:/dir//file", 0), 0);
  EXPECT_EQ(crt::_access("C:\\", 0), 0);
  EXPECT_EQ(crt::_access("C:\\dangling", 0), 0) << "anything there blocks a new directory";
  EXPECT_EQ(crt::_access("C:\\dir\\missing", 0), -1);
}

struct UnmappableRow {
  const char* path;
  int error;
};

TEST_F(FilesTest, UnmappablePathsFailLikeMissingOnes) {
  // An unmapped letter fails like a missing file, with ENOENT. Texts that are malformed or hold a
  // forbidden or control byte give EINVAL. All three calls must agree for each row.
  const UnmappableRow rows[] = {
      {"Q:\\x", ENOENT}, {"C:dir", EINVAL}, {"\\\\server\\share", EINVAL},
      {"dir", EINVAL},   {"C:\\a*b", EINVAL}, {"C:\\a\x01", EINVAL},
  };
  for (const UnmappableRow& row : rows) {
    errno = 0;
    EXPECT_EQ(crt::_access(row.path, 0), -1) << row.path;
    EXPECT_EQ(errno, row.error) << row.path;
    errno = 0;
    EXPECT_EQ(crt::_mkdir(row.path), -1) << row.path;
    EXPECT_EQ(errno, row.error) << row.path;
    errno = 0;
    EXPECT_EQ(crt::fopen(row.path, "w"), nullptr) << row.path;
    EXPECT_EQ(errno, row.error) << row.path;
  }
}

TEST_F(FilesTest, TextModeWritesCrLf) {
  ASSERT_EQ(crt::_mkdir("C:\\Lumivard"), 0);
  crt::FILE* file = crt::fopen("C:\\Lumivard\\\\zelenv", "w");
  ASSERT_NE(file, nullptr);
  // Returned counts are of characters before translation: 11 for "# line one\n", though 12 bytes
  // reach the file.
  EXPECT_EQ(crt::fprintf(file, "# line one\n"), 11);
  EXPECT_EQ(crt::fprintf(file, "ZEL_PATH=%s %s\n", "C:\\Lumivard", "C:\\Lumivard"), 33);
  EXPECT_EQ(crt::fclose(file), 0);
  EXPECT_EQ(Contents("Lumivard/zelenv"), "# line one\r\nZEL_PATH=C:\\Lumivard C:\\Lumivard\r\n");

  // "w" empties an existing file; "wb" leaves "\n" alone.
  file = crt::fopen("C:\\Lumivard\\zelenv", "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(crt::fprintf(file, "a\nb"), 3);
  EXPECT_EQ(crt::fclose(file), 0);
  // The earlier two lines are gone, and the newline stays bare.
  EXPECT_EQ(Contents("Lumivard/zelenv"), "a\nb");

  errno = 0;
  EXPECT_EQ(crt::fopen("C:\\Lumivard\\zelenv", "r"), nullptr) << "only writing is offered";
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(FilesTest, OpenFailsInMissingDirectoryOrOnDirectory) {
  errno = 0;
  EXPECT_EQ(crt::fopen("C:\\missing\\zelenv", "w"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  ASSERT_EQ(crt::_mkdir("C:\\dir"), 0);
  errno = 0;
  // A directory standing where the file would go fails with EISDIR.
  EXPECT_EQ(crt::fopen("C:\\dir", "w"), nullptr);
  EXPECT_EQ(errno, EISDIR);
}

// With "x" only a new file is written: a link planted as the file or as its
// directory, or a file already there, is refused and left as it was.
TEST_F(FilesTest, ExclusiveCreateNeverWritesThroughALink) {
  ASSERT_EQ(crt::_mkdir("C:\\Lumivard"), 0);
  std::ofstream(OnDisk("target")) << "keep";
  ASSERT_EQ(symlink(OnDisk("target").c_str(), OnDisk("Lumivard/zelenv").c_str()), 0);
  ASSERT_EQ(symlink(OnDisk("Lumivard").c_str(), OnDisk("linked").c_str()), 0);
  std::ofstream(OnDisk("Lumivard/there")) << "keep";
  struct Row {
    const char* path;
    const char* mode;
    int error;
  };
  // "t" and "b" combine with "x". A link as the file, or a file already there, gives EEXIST.
  // C:\linked is a link to Lumivard, and opening through it gives ENOTDIR, so a linked directory
  // is refused too.
  const Row rows[] = {
      {"C:\\Lumivard\\zelenv", "wx", EEXIST},
      {"C:\\Lumivard\\zelenv", "wtx", EEXIST},
      {"C:\\linked\\new", "wx", ENOTDIR},
      {"C:\\Lumivard\\there", "wx", EEXIST},
      {"C:\\Lumivard\\there", "wbx", EEXIST},
  };
  for (const Row& row : rows) {
    errno = 0;
    EXPECT_EQ(crt::fopen(row.path, row.mode), nullptr) << row.path << " " << row.mode;
    EXPECT_EQ(errno, row.error) << row.path << " " << row.mode;
  }
  // The link target and the existing file still hold "keep", and nothing was created through
  // C:\linked.
  EXPECT_EQ(Contents("target"), "keep");
  EXPECT_EQ(Contents("Lumivard/there"), "keep");
  EXPECT_FALSE(std::ifstream(OnDisk("Lumivard/new")).good());

  // A name not yet present is created normally with "wx".
  crt::FILE* file = crt::fopen("C:\\Lumivard\\fresh", "wx");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(crt::fclose(file), 0);
}

TEST_F(FilesTest, JapaneseNamesAreUtf8OnDisk) {
  // 表 and ソ end in 0x5C; each name must stay one component.
  ASSERT_EQ(crt::_mkdir(Utf8ToCp932("C:\\表示").c_str()), 0);
  EXPECT_TRUE(IsDirectory("表示"));
  crt::FILE* file = crt::fopen(Utf8ToCp932("C:\\表示\\ソフト").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::string content = Utf8ToCp932("ZEL_PATH=C:\\表示\n");
  // fprintf counts CP932 bytes. Only the newline is translated, and the rest of the content is
  // written as given.
  EXPECT_EQ(crt::fprintf(file, "%s", content.c_str()), static_cast<int>(content.size()));
  EXPECT_EQ(crt::fclose(file), 0);
  EXPECT_EQ(Contents("表示/ソフト"), Utf8ToCp932("ZEL_PATH=C:\\表示\r\n")) << "content stays CP932";
  EXPECT_EQ(crt::_access(Utf8ToCp932("C:\\表示\\ソフト").c_str(), 0), 0);
}

TEST_F(FilesTest, FullDeviceShowsAtClose) {
  // /dev/full accepts opens but fails every write with ENOSPC.
  ASSERT_EQ(symlink("/dev/full", OnDisk("full").c_str()), 0);
  crt::FILE* file = crt::fopen("C:\\full", "w");
  ASSERT_NE(file, nullptr);
  // The line fits the buffer, so only the flush at close meets the full disk.
  EXPECT_EQ(crt::fprintf(file, "ZEL_PATH=%s\n", "C:\\x"), 14);
  errno = 0;
  EXPECT_EQ(crt::fclose(file), EOF);
  EXPECT_EQ(errno, ENOSPC);
}

// A real file system that is full: a tiny tmpfs filled to the brim.
TEST_F(FilesTest, FullFileSystemShowsAtClose) {
  ASSERT_EQ(mkdir(OnDisk("small").c_str(), 0755), 0);
  testing::TmpfsMount small(OnDisk("small"), "size=64k");
  // Mounting needs privileges, so without them the test skips rather than fails.
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.error();

  {
    std::ofstream filler(OnDisk("small/filler"), std::ios::binary);
    std::string block(4096, 'x');
    // 64 writes of 4 KiB, 256 KiB in all, cannot fit in 64 KiB. The loop stops once the stream
    // fails, leaving the file system full.
    for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), block.size());
  }
  crt::FILE* file = crt::fopen("C:\\small\\zelenv", "w");
  ASSERT_NE(file, nullptr);
  // The count is positive because the line sits in the buffer; the error comes only at close.
  EXPECT_GT(crt::fprintf(file, "ZEL_PATH=%s %s\n", "C:\\small", "C:\\small"), 0);
  errno = 0;
  EXPECT_EQ(crt::fclose(file), EOF);
  EXPECT_EQ(errno, ENOSPC);
}

TEST_F(FilesTest, FreeSpaceOfTheSmallDiskIsTiny) {
  ASSERT_EQ(mkdir(OnDisk("small").c_str(), 0755), 0);
  testing::TmpfsMount small(OnDisk("small"), "size=64k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.error();

  // Real services built from a given environment that maps S to the tmpfs, installed for this
  // test.
  RealSystemServices real({{"LVRD_DRIVE_S", OnDisk("small")}});
  ScopedSystemServices scope(real.Services());
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, total_clusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA("S:\\", &sectors_per_cluster, &bytes_per_sector, &free_clusters, &total_clusters));
  // A fresh 64k tmpfs reports 64 KiB both in total and free, whatever cluster size the figures
  // use.
  EXPECT_EQ(1ull * total_clusters * sectors_per_cluster * bytes_per_sector, 64u * 1024);
  EXPECT_EQ(1ull * free_clusters * sectors_per_cluster * bytes_per_sector, 64u * 1024);
  // The tmpfs is classified as a RAM disk.
  EXPECT_EQ(GetDriveTypeA("S:\\"), DRIVE_RAMDISK);
}

}  // namespace
}  // namespace lvrd
