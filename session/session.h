// Recorded sessions: the text file that keeps what a run read in each logic step (the
// clock readings, the touch read with the device's own values and every report since the
// read before, the input events polled, the digest of the frame drawn), with its one
// strict reader and its writer. The road (session/road.h), the probe and the tests all
// read and write sessions through this module.
//
// The file, one line each, every line ending with a line feed:
//   tapwise-session 2                  first line: the format and its version (1 or 2)
//   NAME TEXT                          header lines, each at most once, before any step:
//                                      program, platform, touch, started; from version 2
//                                      also device (its own name), axes XMIN XMAX YMIN
//                                      YMAX, pressure MIN MAX, resolution X Y (per mm)
//   # ...                              comments and blank lines, anywhere
//   CLOCK TOUCH [REPORT]... [drop=N] [EVENT]... [=DIGEST]   one logic step
// CLOCK  "-", or 1 to 8 comma-separated clock readings in milliseconds (0..4294967295)
// TOUCH  PEN/RAWX/RAWY (each 0..65535): a whole sample read, from version 2 optionally
//        followed by :X/Y or :X/Y/P, the device's own values; "fail": the read failed;
//        "short": it came short; "off": no touch device, nothing read
// REPORT (version 2) @MICROS:PEN/X/Y or @MICROS:PEN/X/Y/P, a report of the device at its
//        own time in microseconds; drop=N: N reports were lost before this read
// EVENT  k+N / k-N: key N (0..322, SDL's key values) down / up; jP+B / jP-B: joystick P
//        button B (0..255) down / up; aP.A=V: joystick P axis A (0..255) at V
//        (-32768..32767); quit
// DIGEST 8 hexadecimal digits
// A last line without its line feed is a step cut short while it was written: the reader
// ends before it. Anything else out of place is an error naming the file and line. A file
// with CRLF line ends, or a UTF-8 byte-order mark before it, reads as the same file without.
#pragma once

#include <SDL/SDL.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/touch.h"

const int SESSION_FORMAT_VERSION = 2;  // written; version 1 is still read
const int SESSION_MAX_TICKS = 8;
const int SESSION_MAX_EVENTS = 128;  // as many as SDL 1.2 queues
const int SESSION_MAX_REPORTS = TOUCH_REPORTS_MAX;
// Characters of a line, without its line feed: a version 1 line, and a longer one of
// version 2, which has room for every report and event a step can hold.
const int SESSION_LINE_MAX_V1 = 4096;
const int SESSION_LINE_MAX = 32768;
const int SESSION_TEXT_SIZE = 256;       // a header value, NUL included
const int SESSION_PATH_SIZE = PATH_MAX;  // a file's path, NUL included: any that opens
const int SESSION_WHAT_SIZE = 256;       // what is wrong with a line
const int SESSION_MESSAGE_SIZE = SESSION_PATH_SIZE + SESSION_WHAT_SIZE + 16;  // "FILE:LINE: what"

enum SessionEventKind {
  SESSION_KEY_DOWN,
  SESSION_KEY_UP,
  SESSION_BUTTON_DOWN,
  SESSION_BUTTON_UP,
  SESSION_AXIS,
  SESSION_QUIT
};

struct SessionEvent {
  int kind;   // SessionEventKind
  int pad;    // joystick index, for buttons and axes
  int code;   // key symbol, button number or axis number
  int value;  // axis value
};

struct SessionStep {
  int tickCount;  // 0 when the step keeps no clock readings
  uint32_t ticks[SESSION_MAX_TICKS];
  TouchRead touch;                           // its kind; the sample and device values of a whole one; the reports
  TouchReport reports[SESSION_MAX_REPORTS];  // touch.reportCount of them
  int eventCount;
  SessionEvent events[SESSION_MAX_EVENTS];
  int hasDigest;
  uint32_t digest;
};

struct SessionHeader {
  char program[SESSION_TEXT_SIZE];
  char platform[SESSION_TEXT_SIZE];
  char touch[SESSION_TEXT_SIZE];
  char started[SESSION_TEXT_SIZE];
  TouchDeviceInfo device;  // its name, axes, pressure and resolution; the path is not kept
};

struct SessionReader {
  FILE* file;
  char path[SESSION_PATH_SIZE];
  int version;  // the file's format version
  int lineMax;  // the longest line that version allows
  int resolutionGiven;
  int line;  // number of the line read last
  int stepsRead;
  int cut;      // 1 when the file ended inside a line
  int pending;  // 1 while buffer holds the first step's line, read with the header
  SessionHeader header;
  char message[SESSION_MESSAGE_SIZE];  // the error, "FILE:LINE: what"
  char buffer[SESSION_LINE_MAX + 1];   // the line being read
};

// Opens a session and reads its header; -1 with reader->message when the file cannot be
// read or does not start as a session.
int SessionOpen(SessionReader* reader, const char* path);
// The next step: 1, 0 at the end, -1 with reader->message on a malformed line.
int SessionRead(SessionReader* reader, SessionStep* step);
void SessionClose(SessionReader* reader);

// Parses one step line (no line feed) of the given format version; -1 with a message
// without file and line otherwise.
int SessionParseStep(const char* line, SessionStep* step, char* message, size_t size,
                     int version = SESSION_FORMAT_VERSION);
// The step's line, without the line feed; gives its length, or -1 when size is too small.
int SessionFormatStep(const SessionStep& step, char* line, size_t size);

// Write the header, or one step, and flush it; -1 when the file did not take it whole.
int SessionWriteHeader(FILE* file, const SessionHeader& header);
int SessionWriteStep(FILE* file, const SessionStep& step);

// SDL events as a session keeps them: 1 for a key, joystick button or axis, or quit
// event (the only kinds the program acts on), 0 for any other.
int SessionEventFromSdl(const SDL_Event& event, SessionEvent* kept);
SDL_Event SessionEventToSdl(const SessionEvent& kept);

// FNV-1a over the visible pixels of a surface, row by row.
uint32_t SessionFrameDigest(const SDL_Surface* surface);
