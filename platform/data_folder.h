// Data folder: where the program's own files are read from (the font, the demo pictures,
// the sound list and the sounds it names). Chosen once at start-up: the working directory
// when it holds them, exactly as the program has always run from its build folder; else
// the folder of the program itself; else the folder the build installs them into. The
// paths a person gives on the command line, and the files the program writes, are not
// data files: they stay relative to where the program was started.
#pragma once

const int DATA_PATH_SIZE = 4096;

// A data file's path as the loaders open it.
struct DataPath {
  char text[DATA_PATH_SIZE];
};

// Chooses from the working directory, the program's folder (/proc/self/exe) and the
// installed data folder. Until it is called every name stays in the working directory,
// as the tests that build a scratch folder of data files expect.
void DataFolderChoose();
// The same choice over given candidates; either may be null or empty, a relative one
// counts from the working directory. Gives what DataFolder then says.
const char* DataFolderChooseFrom(const char* programFolder, const char* installedFolder);
// "" for the working directory, or the chosen folder.
const char* DataFolder();
// name within the data folder. An absolute name, or any name while the folder is the working
// directory, stays as it is; a null name, or a path too long for DataPath, gives "", which
// opens nothing.
DataPath DataLocate(const char* name);
