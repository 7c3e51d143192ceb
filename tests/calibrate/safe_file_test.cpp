// Replacing a file so that the old one survives: a folder that cannot be written, a
// file-size limit and a full disk each leave the old file byte for byte and no temporary
// file behind; a write that succeeds keeps a symbolic link a link and the file's mode. The
// failures run in a child process: its own file-size limit, and its own mounts (a small or
// read-only tmpfs) where the machine lets it have them.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "calibrate/calibrate.h"
#include "calibrate/safe_file.h"
#include "tests/support/test_support.h"

namespace {

const int CHILD_CANNOT = 77;  // the child could not set up what the case needs
const std::string OLD = "5460 91 -1447002 46 -4368 17027302 65536\n";
const std::string NEW = "1 0 0 0 1 0 1 320 240 0\n";

// The child's verdict: 0 when the case held, else what did not, on its standard error.
int InChild(const std::function<int()>& body) {
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

std::string Contents(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return "(none)";
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  fclose(file);
  return text;
}

int Entries(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.exists();
  return count;
}

// The failure expected, the old file as it was, and nothing else in its folder but `others`.
int Check(const char* what, int got, int want, const std::string& folder, const std::string& path, int entries) {
  if (got != want) {
    fprintf(stderr, "%s: %s, where %s was expected\n", what, strerror(got), strerror(want));
    return 2;
  }
  if (Contents(path) != OLD) {
    fprintf(stderr, "%s: the old file became \"%s\"\n", what, Contents(path).c_str());
    return 3;
  }
  if (Entries(folder) != entries) {
    fprintf(stderr, "%s: %d entries left in the folder, %d expected\n", what, Entries(folder), entries);
    return 4;
  }
  return 0;
}

// A tmpfs of its own at `folder`, in a mount namespace of the child's own.
bool OwnTmpfs(const std::string& folder, const char* options) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
}

// Fills the file system until `keep` blocks are free.
bool Fill(const std::string& folder, unsigned long keep) {
  struct statvfs space;
  if (statvfs(folder.c_str(), &space) != 0 || space.f_bavail < keep) return false;
  FILE* filler = fopen((folder + "/filler").c_str(), "wb");
  if (filler == nullptr) return false;
  std::string block(space.f_bsize, 'x');
  for (unsigned long i = 0; i < space.f_bavail - keep; ++i) fwrite(block.data(), 1, block.size(), filler);
  fclose(filler);
  return statvfs(folder.c_str(), &space) == 0 && space.f_bavail == keep;
}

class SafeFileTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    folder = dir + "/files";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    path = folder + "/pointercal";
  }
  void TearDown() override {
    chmod(folder.c_str(), 0755);
    CalibrateConfigure({nullptr, -1, 0, 0});
    SdlTest::TearDown();
  }
  void ExpectChild(int status) {
    if (status == CHILD_CANNOT) GTEST_SKIP() << "no mount namespace of its own here";
    EXPECT_EQ(0, status);
  }
  std::string folder, path;
};

TEST_F(SafeFileTest, AFolderThatCannotBeWrittenKeepsTheOldFile) {
  ExpectChild(InChild([this]() {
    if (geteuid() != 0) {
      // anyone but root is kept out by the folder's mode
      WriteFile(path, OLD);
      chmod(folder.c_str(), 0555);
      return Check("a folder of mode 555", SafeFileWrite(path.c_str(), NEW.data(), NEW.size()), EACCES, folder, path,
                   1);
    }
    // root only by a file system mounted read-only
    if (!OwnTmpfs(folder, "size=64k")) return CHILD_CANNOT;
    WriteFile(path, OLD);
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return CHILD_CANNOT;
    return Check("a read-only folder", SafeFileWrite(path.c_str(), NEW.data(), NEW.size()), EROFS, folder, path, 1);
  }));
}

TEST_F(SafeFileTest, AFileSizeLimitKeepsTheOldFileAndTheRunGoesOn) {
  WriteFile(path, OLD);
  int status = InChild([this]() {
    signal(SIGXFSZ, SIG_DFL);  // as the program starts: the limit would end it
    struct rlimit limit = {10, 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    int got = SafeFileWrite(path.c_str(), NEW.data(), NEW.size());
    if (signal(SIGXFSZ, SIG_DFL) != SIG_DFL) return 5;  // put back as it was
    return Check("a file-size limit of 10 bytes", got, EFBIG, folder, path, 1);
  });
  EXPECT_EQ(0, status);
}

TEST_F(SafeFileTest, AFullDiskKeepsTheOldFile) {
  ExpectChild(InChild([this]() {
    if (!OwnTmpfs(folder, "size=64k")) return CHILD_CANNOT;
    WriteFile(path, OLD);
    if (!Fill(folder, 0)) return CHILD_CANNOT;
    return Check("a full disk", SafeFileWrite(path.c_str(), NEW.data(), NEW.size()), ENOSPC, folder, path, 2);
  }));
}

TEST_F(SafeFileTest, ADiskTooFullForAllTheFormsKeepsEveryOldFile) {
  ExpectChild(InChild([this]() {
    if (!OwnTmpfs(folder, "size=64k")) return CHILD_CANNOT;
    const char* const names[] = {"", "-udev.rules", "-xinput.sh", "-xorg.conf"};
    for (const char* name : names) WriteFile(path + name, OLD);
    // room for the first two new files only
    if (!Fill(folder, 2)) return CHILD_CANNOT;
    CalibrateConfigure({path.c_str(), -1, 0, 0});
    Calibration made = {{65536, 0, 32768, 0, 65536, 32768, 65536}, 320, 240, 0, 10};
    TouchDeviceInfo panel = {"/dev/input/event0", "Panel", 1, {0, 4095, 0}, {0, 4095, 0}, 0, {}};
    CalibrateWriteResult result = CalibrateWrite(made, panel, 0);
    if (result.written != 0 || path + "-xinput.sh" != result.file) {
      fprintf(stderr, "%d written, failed at %s\n", result.written, result.file);
      return 6;
    }
    for (const char* name : names) {
      int verdict = Check(name, result.failed, ENOSPC, folder, path + name, 5);
      if (verdict != 0) return verdict;
    }
    return 0;
  }));
}

TEST_F(SafeFileTest, AWriteReplacesTheFileBehindALinkAndKeepsItsMode) {
  std::string target = folder + "/real";
  WriteFile(target, OLD);
  ASSERT_EQ(0, chmod(target.c_str(), 0600));
  ASSERT_EQ(0, symlink("real", path.c_str()));
  ASSERT_EQ(0, SafeFileWrite(path.c_str(), NEW.data(), NEW.size()));
  struct stat link, real;
  ASSERT_EQ(0, lstat(path.c_str(), &link));
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  ASSERT_EQ(0, stat(target.c_str(), &real));
  EXPECT_EQ(0600u, real.st_mode & 07777);
  EXPECT_EQ(NEW, Contents(target));
  EXPECT_EQ(2, Entries(folder));
  // a new file gets what the process's mask leaves of 666
  mode_t mask = umask(027);
  ASSERT_EQ(0, SafeFileWrite((folder + "/fresh").c_str(), NEW.data(), NEW.size()));
  umask(mask);
  ASSERT_EQ(0, stat((folder + "/fresh").c_str(), &real));
  EXPECT_EQ(0640u, real.st_mode & 07777);
}

TEST_F(SafeFileTest, AFolderInTheFilesPlaceIsRefusedBeforeAnythingIsWritten) {
  ASSERT_EQ(0, mkdir(path.c_str(), 0755));
  EXPECT_EQ(EISDIR, SafeFileWrite(path.c_str(), NEW.data(), NEW.size()));
  EXPECT_EQ(1, Entries(folder));
}

}  // namespace
