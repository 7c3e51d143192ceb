// Where the data files are read from: the working directory when it holds them, else the
// program's folder, else the installed folder; what the loaders then find; and the built
// program started elsewhere, whose own paths stay where it was started.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/data_folder.h"
#include "screen/screen.h"
#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"
#include "text/text_internal.h"

namespace {

namespace fs = std::filesystem;

class DataFolderTest : public SdlTest {
 protected:
  void TearDown() override {
    // back to the working directory for the next test in this program
    DataFolderChooseFrom(nullptr, nullptr);
    SdlTest::TearDown();
  }
  // A folder beside the working directory holding the given data files, copied from the
  // project's data folder.
  std::string Folder(const std::string& name, std::initializer_list<const char*> files) {
    fs::path folder = fs::path(dir) / name;
    fs::create_directory(folder);
    for (const char* file : files) {
      fs::copy_file(fs::path(TAPWISE_DATA_DIR) / file, folder / file);
    }
    return folder.string();
  }
};

struct ChoiceCase {
  const char* label;
  bool working;        // the working directory holds ascii.bmp
  bool program;        // the program's folder holds the data
  bool installed;      // the installed folder holds the data
  const char* chosen;  // "", "program" or "installed"
};

const ChoiceCase CHOICES[] = {
    {"the working directory first", true, true, true, ""},
    {"then the program's folder", false, true, true, "program"},
    {"then the installed folder", false, false, true, "installed"},
    {"the working directory when none holds it", false, false, false, ""},
};

TEST_F(DataFolderTest, ChoosesTheFirstFolderThatHoldsTheData) {
  std::string program = Folder("program", {"ascii.bmp", "sounddat.lst"});
  std::string installed = Folder("installed", {"demo1.png"});
  std::string empty = Folder("empty", {});
  for (const ChoiceCase& c : CHOICES) {
    if (c.working) CopyDataFile("ascii.bmp");
    std::string expected = c.chosen[0] == '\0' ? "" : fs::path(dir) / c.chosen;
    std::string chosen = DataFolderChooseFrom(c.program ? program.c_str() : empty.c_str(),
                                              c.installed ? installed.c_str() : empty.c_str());
    EXPECT_EQ(expected, chosen) << c.label;
    EXPECT_EQ(expected, DataFolder()) << c.label;
    fs::remove("ascii.bmp");
  }
}

// One of the data files is enough: a working directory with a file missing keeps the
// program there, where that one feature is off, as it always was.
TEST_F(DataFolderTest, AnyOneDataFileKeepsTheWorkingDirectory) {
  std::string installed = Folder("installed", {"ascii.bmp", "demo1.png", "demo2.png", "sounddat.lst"});
  for (const char* file : {"ascii.bmp", "demo1.png", "demo2.png", "sounddat.lst"}) {
    CopyDataFile(file);
    EXPECT_STREQ("", DataFolderChooseFrom(nullptr, installed.c_str())) << file;
    fs::remove(file);
  }
  WriteFile("tap.wav", ReadBytes(std::string(TAPWISE_DATA_DIR) + "/tap.wav"));
  EXPECT_EQ(installed, DataFolderChooseFrom("", installed.c_str())) << "a sound alone does not make a data folder";
}

TEST_F(DataFolderTest, NamesAreFoundInTheChosenFolder) {
  struct LocateCase {
    bool chosen;  // the data folder is elsewhere, or the working directory
    const char* name;
    std::string expected;  // "@" stands for the chosen folder
  };
  const std::string longName(DATA_PATH_SIZE, 'x');
  const LocateCase cases[] = {
      {false, "ascii.bmp", "ascii.bmp"},
      {false, "/etc/hostname", "/etc/hostname"},
      {true, "ascii.bmp", "@/ascii.bmp"},
      {true, "sounds/tap.wav", "@/sounds/tap.wav"},
      {true, "/etc/hostname", "/etc/hostname"},
      {true, longName.c_str(), ""},
      {false, longName.c_str(), ""},
      {true, nullptr, ""},
  };
  std::string folder = Folder("data", {"ascii.bmp"});
  for (const LocateCase& c : cases) {
    DataFolderChooseFrom(c.chosen ? folder.c_str() : nullptr, nullptr);
    std::string expected = c.expected;
    if (!expected.empty() && expected[0] == '@') expected = folder + expected.substr(1);
    EXPECT_EQ(expected, DataLocate(c.name).text) << (c.name != nullptr ? c.name : "null");
  }
}

// The font, a demo picture, the sound list, its effects and its music, each through the
// data folder from a working directory without them; and none of them when the choice
// stays with that working directory.
TEST_F(DataFolderTest, EveryLoaderReadsFromTheDataFolder) {
  std::string folder = Folder("data", {"ascii.bmp", "demo1.png", "demo2.png", "sounddat.lst", "tap.wav", "pick.wav",
                                       "fling.wav", "bounce.wav", "loop.wav"});
  for (bool chosen : {true, false}) {
    EXPECT_EQ(chosen ? folder : "", DataFolderChooseFrom(nullptr, chosen ? folder.c_str() : nullptr));
    Screen* screen = ScreenCreate(320, 240, 16);
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ(chosen, TextEnabled() == 1) << "the font";
    ScreenLoadImage(screen, 0, "demo1.png");
    EXPECT_EQ(chosen, ScreenGetImage(screen, 0) != nullptr) << "the picture";
    SoundInit();
    EXPECT_EQ(chosen, SoundEnabled() == 1) << "the sound list";
    for (int slot = 0; slot < 4; ++slot) {
      EXPECT_EQ(chosen, SoundEffectChunk(slot) != nullptr) << "effect " << slot;
    }
    SoundPlayMusic(0);
    EXPECT_EQ(chosen, SoundCurrentMusic() != nullptr) << "the music";
    SoundQuit();
    ScreenDestroy(screen);
  }
}

// The built program, from `folder`; a replay under the sanitizers takes its time.
Ran RunProgramIn(const std::string& folder, const std::vector<std::string>& arguments) {
  ProgramRun run;
  run.folder = folder;
  run.arguments = arguments;
  run.hangSeconds = 120;
  return RunProgram(run);
}

const std::string STORY = TAPWISE_SOURCE_DIR "/tests/data/story.session";

// Started from a folder without data, the program finds it beside itself: the recorded
// story draws its recorded frames. The capture folder it was given is made where it was
// started, not beside the data.
TEST_F(DataFolderTest, TheProgramStartedElsewhereFindsItsDataAndKeepsItsPathsHere) {
  Ran run = RunProgramIn(dir, {"--replay", STORY, "--capture", "shots"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(fs::exists(fs::path(dir) / "shots" / "step-000001.png"));
  EXPECT_FALSE(fs::exists(fs::path(TAPWISE_RUN_DIR) / "shots"));
}

// Data in the working directory wins over the program's own: with demo one's picture
// replaced there, the story's frames differ.
TEST_F(DataFolderTest, TheWorkingDirectorysDataComesFirst) {
  for (const char* file : {"ascii.bmp", "demo2.png", "sounddat.lst"}) CopyDataFile(file);
  fs::copy_file("demo2.png", "demo1.png");
  Ran run = RunProgramIn(dir, {"--replay", STORY});
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("frames differ")) << run.err;
}

}  // namespace
