// SPDX-License-Identifier: MIT
//
// Files are replaced whole or not at all: whatever goes wrong while a new
// file is written (a file-size limit, a full file system, a directory that
// refuses it), the old file keeps every byte and no temporary is left. The
// targets that are written in place (hard links, devices, FIFOs, files in
// directories that refuse new files) still work.
#include "image/file_replacement.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "korvelgraphline/config.h"
#include "korvelgraphline/graph.h"
#ifdef KORVEL_HAS_PNG
#include "korvelgraphline/png.h"
#endif
#include "korvelgraphline/raster_image.h"
#include "support/failing_allocation.h"
#include "support/image_fixtures.h"
#include "support/test_files.h"

namespace korvel {
namespace {

using testing::HiddenFiles;
using testing::ReadWholeFile;
using testing::ScratchDir;

constexpr uid_t kNobody = 65534;

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteWholeFile(path.c_str(), bytes.data(), bytes.size());
}

// What a write in a child process reported.
struct Outcome {
  bool ran = false;  // false: the child could not set itself up
  bool ok = false;
  int error = 0;
};

// Runs prepare, then write, in a child process, so that limits, a lower
// identity or a private mount stay there. prepare returns false when the
// child cannot be set up; write returns whether it succeeded and leaves
// its cause in errno.
Outcome InChild(const std::function<bool()>& prepare, const std::function<bool()>& write) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    int report[3] = {0, 0, 0};
    if (prepare()) {
      errno = 0;
      report[0] = 1;
      report[1] = write() ? 1 : 0;
      report[2] = errno;
    }
    (void)!::write(channel[1], report, sizeof report);
    _exit(0);
  }
  close(channel[1]);
  int report[3] = {0, 0, 0};
  const bool read = ::read(channel[0], report, sizeof report) == sizeof report;
  close(channel[0]);
  waitpid(child, nullptr, 0);
  if (!read) return {};
  return Outcome{report[0] != 0, report[1] != 0, report[2]};
}

// The child takes the identity of an ordinary user when the tests run as
// root, whom no permission bit stops.
bool BecomeOrdinaryUser() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// Writes past limit bytes fail with EFBIG instead of ending the process.
std::function<bool()> FileSizeLimit(rlim_t limit) {
  return [limit] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize = {limit, limit};
    return setrlimit(RLIMIT_FSIZE, &fileSize) == 0;
  };
}

// A file system of `bytes` mounted over directory in a mount namespace of
// the child's own (a user namespace too, where the tests do not run as
// root). False where the system allows neither.
bool MountSmallFileSystem(const std::string& directory, std::size_t bytes) {
  const int flags = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWNS | CLONE_NEWUSER;
  if (unshare(flags) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(bytes);
  return mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

class FileReplacementTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  std::vector<std::string> Leftovers(const std::string& sub = "") const {
    return HiddenFiles(dir_.Path(sub));
  }
  ScratchDir dir_;
};

// Runs gathered from memory with gaps between them arrive as if each were
// written alone, in order: runs longer and shorter than a page, more runs
// than one system call takes, and none at all.
TEST_F(FileReplacementTest, GatheredRunsArriveInOrderWithoutTheGaps) {
  struct Case {
    std::size_t runBytes, stride;
    int count;
  };
  const Case cases[] = {{12288, 12352, 300}, {5, 9, 1000}, {4096, 4096, 3}, {7, 7, 0}, {0, 3, 10}};
  const std::string target = Path("runs.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.runBytes) + " bytes " + std::to_string(c.stride) + " apart, " +
                 std::to_string(c.count) + " times");
    const std::vector<std::uint8_t> memory = Pattern(c.stride * c.count + 1, 11);
    std::vector<std::uint8_t> expected = {1, 2, 3};
    for (int i = 0; i < c.count; ++i) {
      const auto run = memory.begin() + i * c.stride;
      expected.insert(expected.end(), run, run + c.runBytes);
    }
    FileReplacement file;
    ASSERT_TRUE(file.Open(target.c_str()));
    ASSERT_TRUE(file.Write(expected.data(), 3));
    ASSERT_TRUE(file.WriteRuns(memory.data(), c.runBytes, c.stride, c.count));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadWholeFile(target), expected);
  }
  FileReplacement unopened;
  const std::uint8_t byte = 0;
  EXPECT_FALSE(unopened.WriteRuns(&byte, 1, 1, 1));
  EXPECT_EQ(unopened.Error(), EBADF);
}

// Space reserved is only advice: the file holds what was written, whether
// the reservation was larger, smaller or none, and reserving before Open
// or on a target written in place changes nothing.
TEST_F(FileReplacementTest, ReservedSpaceLeavesTheFileAsWritten) {
  const std::vector<std::uint8_t> content = Pattern(10000, 5);
  for (std::uint64_t reserved : {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{1} << 20}) {
    SCOPED_TRACE(std::to_string(reserved) + " bytes reserved");
    const std::string target = Path("reserved.bmp");
    FileReplacement file;
    file.Reserve(reserved);  // not open yet: nothing to reserve
    ASSERT_TRUE(file.Open(target.c_str()));
    file.Reserve(reserved);
    ASSERT_TRUE(file.Write(content.data(), content.size()));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadWholeFile(target), content);
  }
  FileReplacement device;
  ASSERT_TRUE(device.Open("/dev/null"));
  ASSERT_TRUE(device.InPlace());
  device.Reserve(1 << 20);
  ASSERT_TRUE(device.Write(content.data(), content.size()));
  EXPECT_TRUE(device.Commit());
}

TEST_F(FileReplacementTest, NewFileGetsTheModeFopenGives) {
  const mode_t mask = umask(027);
  const std::vector<std::uint8_t> bytes = Pattern(1000, 1);
  const bool written = Write(Path("new.bmp"), bytes);
  umask(mask);
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadWholeFile(Path("new.bmp")), bytes);
  EXPECT_EQ(StatOf(Path("new.bmp")).st_mode & 07777, 0640u);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FileReplacementTest, ExistingFileIsReplacedAndKeepsItsMode) {
  const std::string target = Path("old.bmp");
  ASSERT_TRUE(Write(target, Pattern(5000, 1)));
  ASSERT_EQ(chmod(target.c_str(), 0604), 0);
  const ino_t before = StatOf(target).st_ino;

  const std::vector<std::uint8_t> bytes = Pattern(300, 9);
  FileReplacement replacement;
  ASSERT_TRUE(replacement.Open(target.c_str()));
  // Until the commit, readers of the path see the old file whole.
  ASSERT_TRUE(replacement.Write(bytes.data(), bytes.size()));
  EXPECT_EQ(ReadWholeFile(target), Pattern(5000, 1));
  ASSERT_TRUE(replacement.Commit());
  EXPECT_FALSE(replacement.InPlace());

  EXPECT_EQ(ReadWholeFile(target), bytes);
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0604u);
  EXPECT_NE(StatOf(target).st_ino, before) << "written in place, not replaced";
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FileReplacementTest, ReplacedFileKeepsItsOwnerWhereTheProcessMaySetIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const std::string target = Path("theirs.bmp");
  ASSERT_TRUE(Write(target, Pattern(10, 1)));
  ASSERT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
  ASSERT_TRUE(Write(target, Pattern(20, 2)));
  EXPECT_EQ(StatOf(target).st_uid, kNobody);
  EXPECT_EQ(StatOf(target).st_gid, kNobody);
}

TEST_F(FileReplacementTest, SymbolicLinkStaysALinkAndItsFileIsReplacedInItsDirectory) {
  ASSERT_EQ(mkdir(Path("charts").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("links").c_str(), 0755), 0);
  const std::string real = Path("charts/real.bmp");
  ASSERT_TRUE(Write(real, Pattern(100, 1)));
  ASSERT_EQ(symlink("../charts/real.bmp", Path("links/chart.bmp").c_str()), 0);
  // A link to a file that does not exist yet creates that file.
  ASSERT_EQ(symlink("../charts/later.bmp", Path("links/later.bmp").c_str()), 0);

  ASSERT_TRUE(Write(Path("links/chart.bmp"), Pattern(200, 2)));
  ASSERT_TRUE(Write(Path("links/later.bmp"), Pattern(300, 3)));

  struct stat link {};
  ASSERT_EQ(lstat(Path("links/chart.bmp").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(ReadWholeFile(real), Pattern(200, 2));
  EXPECT_EQ(ReadWholeFile(Path("charts/later.bmp")), Pattern(300, 3));
  EXPECT_TRUE(Leftovers("charts").empty());
  EXPECT_TRUE(Leftovers("links").empty());
}

TEST_F(FileReplacementTest, HardLinkedFileIsWrittenInPlaceSoEveryNameSeesIt) {
  const std::string first = Path("first.bmp");
  ASSERT_TRUE(Write(first, Pattern(100, 1)));
  ASSERT_EQ(link(first.c_str(), Path("second.bmp").c_str()), 0);
  FileReplacement replacement;
  ASSERT_TRUE(replacement.Open(first.c_str()));
  const std::vector<std::uint8_t> bytes = Pattern(50, 2);
  ASSERT_TRUE(replacement.Write(bytes.data(), bytes.size()) && replacement.Commit());
  EXPECT_TRUE(replacement.InPlace());
  EXPECT_EQ(ReadWholeFile(Path("second.bmp")), bytes);
  EXPECT_EQ(StatOf(first).st_nlink, 2u);
}

TEST_F(FileReplacementTest, DevicesAndFifosAreWrittenThrough) {
  const std::vector<std::uint8_t> bytes = Pattern(100000, 3);
  EXPECT_TRUE(Write("/dev/null", bytes));

  const std::string fifo = Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::uint8_t> received;
  std::thread reader([&] { received = ReadWholeFile(fifo); });
  EXPECT_TRUE(Write(fifo, bytes));
  reader.join();
  EXPECT_EQ(received, bytes);

  errno = 0;
  EXPECT_FALSE(Write("/dev/full", bytes));
  EXPECT_EQ(errno, ENOSPC);
}

TEST_F(FileReplacementTest, DirectoryThatRefusesNewFilesGetsItsWritableFileWrittenInPlace) {
  ASSERT_EQ(chmod(Path("").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("locked").c_str(), 0755), 0);
  const std::string target = Path("locked/chart.bmp");
  ASSERT_TRUE(Write(target, Pattern(100, 1)));
  ASSERT_EQ(chmod(target.c_str(), 0666), 0);
  ASSERT_EQ(chmod(Path("locked").c_str(), 0555), 0);

  const std::vector<std::uint8_t> bytes = Pattern(60, 4);
  const Outcome outcome = InChild(BecomeOrdinaryUser, [&] { return Write(target, bytes); });
  ASSERT_TRUE(outcome.ran) << "could not take an ordinary user's identity";
  EXPECT_TRUE(outcome.ok) << std::strerror(outcome.error);
  EXPECT_EQ(ReadWholeFile(target), bytes);
  chmod(Path("locked").c_str(), 0755);
}

// Each row: what is in the way, and the errno the writer reports. The old
// file must keep every byte, and nothing may be left beside it.
TEST_F(FileReplacementTest, RefusedTargetsAreReportedAndLeftAsTheyWere) {
  ASSERT_EQ(chmod(Path("").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("directory.bmp").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("closed").c_str(), 0555), 0);
  // A file nobody may write, in a directory everybody may.
  ASSERT_EQ(mkdir(Path("open").c_str(), 0777), 0);
  ASSERT_EQ(chmod(Path("open").c_str(), 0777), 0);
  const std::string readOnly = Path("open/read-only.bmp");
  ASSERT_TRUE(Write(readOnly, Pattern(100, 1)));
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);

  struct Case {
    const char* what;
    std::string path;
    int error;
    bool asOrdinaryUser;
  };
  const Case cases[] = {
      {"a directory", Path("directory.bmp"), EISDIR, false},
      {"a missing directory", Path("missing/chart.bmp"), ENOENT, false},
      {"the empty name", "", ENOENT, false},
      {"a new file in a directory that refuses it", Path("closed/chart.bmp"), EACCES, true},
      {"a read-only file", readOnly, EACCES, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::function<bool()> prepare = c.asOrdinaryUser
                                              ? std::function<bool()>(BecomeOrdinaryUser)
                                              : std::function<bool()>([] { return true; });
    const Outcome outcome = InChild(prepare, [&] { return Write(c.path, Pattern(10, 2)); });
    ASSERT_TRUE(outcome.ran);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, c.error) << std::strerror(outcome.error);
  }
  EXPECT_EQ(ReadWholeFile(readOnly), Pattern(100, 1));
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_TRUE(Leftovers("closed").empty());
  EXPECT_TRUE(Leftovers("open").empty());
  FileReplacement unused;
  EXPECT_FALSE(unused.Open(nullptr));
  EXPECT_EQ(unused.Error(), EINVAL);
}

// The writers that replace a good file with a longer one: raw bytes, a
// large image saved in blocks of rows, a chart.
struct Writer {
  const char* what;
  std::function<bool(const std::string& path)> write;
};

std::vector<Writer> Writers(const std::string& valueFile) {
  return {
      {"bytes", [](const std::string& path) { return Write(path, Pattern(3u << 20, 5)); }},
      {"SaveBmp in blocks",
       [](const std::string& path) {
         RasterImage image;
         // Over 4 MiB: written in several blocks.
         return image.SetDimensions(1400, 1100) && image.SaveBmp(path.c_str());
       }},
      {"SaveBmp in gathered rows",
       [](const std::string& path) {
         RasterImage image;
         // Rows of 4096 bytes: encoded apart and gathered into the file.
         return image.SetDimensions(1365, 1100) && image.SaveBmp(path.c_str());
       }},
      {"gathered runs",
       [](const std::string& path) {
         const std::vector<std::uint8_t> memory = Pattern(3u << 20, 9);
         FileReplacement file;
         return file.Open(path.c_str()) && file.WriteRuns(memory.data(), 4000, 4100, 750) &&
                file.Commit();
       }},
#ifdef KORVEL_HAS_PNG
      {"SavePng",
       [](const std::string& path) {
         // Random pixels: a PNG of about 2.4 MB, as large as its pixels.
         RasterImage image;
         if (!image.SetDimensions(1000, 800)) return false;
         testing::FillRandomPixels(image, 5);
         const PngResult saved = SavePng(image, path.c_str());
         errno = saved.errorNumber;
         return saved.Ok();
       }},
#endif
      {"GraphBar",
       [valueFile](const std::string& path) {
         const std::wstring values(valueFile.begin(), valueFile.end());
         const std::wstring image(path.begin(), path.end());
         GraphBar(values.c_str(), image.c_str());
         errno = EIO;  // the chart reports nothing; the file tells
         return false;
       }},
  };
}

// Short writes: a file-size limit below the new file, and a file system
// that fills up part-way. Each leaves the old file whole.
TEST_F(FileReplacementTest, FailedWritesLeaveTheOldFileWholeAndNoTemporary) {
  const std::string values = Path("values.txt");
  testing::WriteFile(values, "5\n3\n8\n1\n");
  ASSERT_EQ(mkdir(Path("small").c_str(), 0755), 0);
  const std::vector<std::uint8_t> good = Pattern(1u << 20, 7);

  for (const Writer& writer : Writers(values)) {
    SCOPED_TRACE(writer.what);
    // A file-size limit of 1.25 MiB: the old file fits, the new one does not.
    const std::string target = Path("limited.bmp");
    ASSERT_TRUE(Write(target, good));
    Outcome outcome = InChild(FileSizeLimit(5u << 18), [&] { return writer.write(target); });
    ASSERT_TRUE(outcome.ran);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(ReadWholeFile(target), good);
    EXPECT_TRUE(Leftovers().empty());

    // A file system of 2 MiB that holds the old file.
    const std::string small = Path("small");
    outcome = InChild(
        [&] {
          if (!MountSmallFileSystem(small, 2u << 20)) return false;
          return Write(small + "/chart.bmp", good);
        },
        [&] {
          const bool ok = writer.write(small + "/chart.bmp");
          const int error = errno;
          const bool whole = ReadWholeFile(small + "/chart.bmp") == good;
          const bool clean = HiddenFiles(small).empty();
          errno = whole && clean ? error : EBADMSG;  // the parent cannot look inside
          return ok;
        });
    if (!outcome.ran) {
      std::printf("full file system case skipped: mounting a small file system is not allowed\n");
      continue;
    }
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error, EBADMSG) << "the old file was damaged or a temporary was left";
  }
}

TEST_F(FileReplacementTest, SaveWithoutMemoryLeavesTheOldFile) {
  const std::string target = Path("image.bmp");
  const std::vector<std::uint8_t> good = Pattern(4000, 3);
  ASSERT_TRUE(Write(target, good));
  RasterImage image;
  ASSERT_TRUE(image.SetDimensions(1200, 1000));
  {
    testing::FailLargeAllocations noMemory(1 << 16);
    EXPECT_FALSE(image.SaveBmp(target.c_str()));
  }
  EXPECT_EQ(ReadWholeFile(target), good);
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
}  // namespace korvel
