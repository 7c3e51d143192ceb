// Whole files replaced so that the old one survives any failure: the new bytes go into a
// temporary file in the same folder, which is flushed to the disk, closed, read back and
// compared, and only then renamed over the old file (the folder is synced after, where it
// can be, and the file read back once more). A full disk, a file-size limit, a folder that
// cannot be written or a power cut leaves the old file as it was, byte for byte. SIGXFSZ is
// ignored while the bytes are written, so a file-size limit is an error (EFBIG) rather than
// the end of the run. Several files are staged first and committed together, so that the
// usual failures leave all of them old.
#pragma once

#include <climits>
#include <cstddef>

struct SafeFileStaged {
  char path[PATH_MAX];  // what the rename replaces: a symbolic link's target, not the link
  char temp[PATH_MAX];  // "" when nothing is staged
};

// Writes, syncs and checks the temporary file beside path; 0, or the errno of what failed
// (nothing is left behind then).
int SafeFileStage(const char* path, const char* bytes, size_t size, SafeFileStaged* staged);
// Renames it over the file, syncs the folder and reads the file back; 0 or an errno.
int SafeFileCommit(SafeFileStaged* staged, const char* bytes, size_t size);
void SafeFileDiscard(SafeFileStaged* staged);                         // removes a staged file that is not wanted
int SafeFileWrite(const char* path, const char* bytes, size_t size);  // the three for one file
