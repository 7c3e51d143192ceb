#include "session/session.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <iterator>

namespace {

const char* const SESSION_MAGIC = "tapwise-session";
// clock, touch, reports, drops, events, digest
const int SESSION_MAX_TOKENS = 2 + SESSION_MAX_REPORTS + 1 + SESSION_MAX_EVENTS + 1;
const uint32_t SESSION_INT_MAX = 2147483647u;

struct SessionTokens {
  int count;
  const char* text[SESSION_MAX_TOKENS];
  size_t length[SESSION_MAX_TOKENS];
};

struct SessionTouchWord {
  const char* word;
  int kind;
};

const SessionTouchWord TOUCH_WORDS[] = {
    {"fail", TOUCH_READ_FAILED}, {"short", TOUCH_READ_SHORT}, {"off", TOUCH_READ_OFF}};

enum LineResult { LINE_READ, LINE_END, LINE_CUT, LINE_BAD };

}  // namespace

// Digits from p on as a number no larger than limit; p moves past them.
static bool SessionNumber(const char** p, const char* end, uint32_t limit, uint32_t* value) {
  const char* start = *p;
  uint64_t number = 0;
  while (*p < end && **p >= '0' && **p <= '9') {
    number = number * 10 + static_cast<uint64_t>(**p - '0');
    if (number > limit) return false;
    *p += 1;
  }
  *value = static_cast<uint32_t>(number);
  return *p > start;
}

static bool SessionWholeNumber(const char* text, size_t length, uint32_t limit, uint32_t* value) {
  const char* p = text;
  return SessionNumber(&p, text + length, limit, value) && p == text + length;
}

static bool SessionNumber64(const char** p, const char* end, uint64_t* value) {
  const char* start = *p;
  uint64_t number = 0;
  while (*p < end && **p >= '0' && **p <= '9') {
    uint64_t digit = static_cast<uint64_t>(**p - '0');
    if (number > (UINT64_MAX - digit) / 10) return false;
    number = number * 10 + digit;
    *p += 1;
  }
  *value = number;
  return *p > start;
}

// A signed 32-bit number.
static bool SessionSigned(const char** p, const char* end, int32_t* value) {
  bool negative = *p < end && **p == '-';
  if (negative) *p += 1;
  uint32_t magnitude;
  if (!SessionNumber(p, end, negative ? SESSION_INT_MAX + 1 : SESSION_INT_MAX, &magnitude)) return false;
  *value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  return true;
}

// X/Y or X/Y/P: a device's own values; p moves past them.
static bool SessionValues(const char** p, const char* end, TouchValues* values) {
  values->pressure = TOUCH_NO_PRESSURE;
  if (!SessionSigned(p, end, &values->x) || *p == end || *(*p)++ != '/') return false;
  if (!SessionSigned(p, end, &values->y)) return false;
  if (*p == end) return true;
  return *(*p)++ == '/' && SessionSigned(p, end, &values->pressure);
}

static void SessionSay(char* message, size_t size, const char* what, const char* token, size_t length) {
  char shown[40];
  size_t kept = length < sizeof shown - 1 ? length : sizeof shown - 1;
  for (size_t i = 0; i < kept; ++i) {
    unsigned char c = static_cast<unsigned char>(token[i]);
    shown[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  shown[kept] = '\0';
  snprintf(message, size, "%s \"%s%s\"", what, shown, kept < length ? "..." : "");
}

static bool SessionSplit(const char* line, SessionTokens* tokens) {
  tokens->count = 0;
  const char* p = line;
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    if (tokens->count == SESSION_MAX_TOKENS) return false;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    tokens->text[tokens->count] = start;
    tokens->length[tokens->count] = static_cast<size_t>(p - start);
    tokens->count += 1;
  }
  return true;
}

static bool SessionParseClock(const char* text, size_t length, SessionStep* step) {
  step->tickCount = 0;
  if (length == 1 && text[0] == '-') return true;
  const char* p = text;
  const char* end = text + length;
  while (step->tickCount < SESSION_MAX_TICKS) {
    if (!SessionNumber(&p, end, 0xFFFFFFFFu, &step->ticks[step->tickCount])) return false;
    step->tickCount += 1;
    if (p == end) return true;
    if (*p != ',') return false;
    p += 1;
  }
  return false;
}

static bool SessionParseTouch(const char* text, size_t length, int version, SessionStep* step) {
  step->touch = TouchRead();
  for (const SessionTouchWord& word : TOUCH_WORDS) {
    if (strlen(word.word) == length && memcmp(word.word, text, length) == 0) {
      step->touch.kind = word.kind;
      return true;
    }
  }
  const char* p = text;
  const char* end = text + length;
  uint32_t field[3];
  for (int i = 0; i < 3; ++i) {
    if (!SessionNumber(&p, end, 0xFFFF, &field[i])) return false;
    if (i < 2 && (p == end || *p++ != '/')) return false;
  }
  if (p != end && version >= 2 && *p == ':') {
    p += 1;
    if (!SessionValues(&p, end, &step->touch.values)) return false;
    step->touch.hasValues = 1;
  }
  if (p != end) return false;
  step->touch.kind = TOUCH_READ_SAMPLE;
  step->touch.sample.pen = static_cast<uint16_t>(field[0]);
  step->touch.sample.rawX = static_cast<uint16_t>(field[1]);
  step->touch.sample.rawY = static_cast<uint16_t>(field[2]);
  return true;
}

// "+N" or "-N" with N up to limit: the direction and the number.
static bool SessionParseEdge(const char* p, const char* end, uint32_t limit, bool* down, uint32_t* number) {
  if (p == end || (*p != '+' && *p != '-')) return false;
  *down = *p == '+';
  return SessionWholeNumber(p + 1, static_cast<size_t>(end - p - 1), limit, number);
}

static bool SessionParseAxis(const char* p, const char* end, SessionEvent* event) {
  uint32_t pad, axis, magnitude;
  if (!SessionNumber(&p, end, 255, &pad) || p == end || *p++ != '.') return false;
  if (!SessionNumber(&p, end, 255, &axis) || p == end || *p++ != '=') return false;
  bool negative = p < end && *p == '-';
  if (negative) ++p;
  if (!SessionWholeNumber(p, static_cast<size_t>(end - p), negative ? 32768 : 32767, &magnitude)) {
    return false;
  }
  *event = {SESSION_AXIS, static_cast<int>(pad), static_cast<int>(axis),
            negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude)};
  return true;
}

static bool SessionParseEvent(const char* text, size_t length, SessionEvent* event) {
  const char* end = text + length;
  bool down = false;
  uint32_t pad = 0, number = 0;
  if (length == 4 && memcmp(text, "quit", 4) == 0) {
    *event = {SESSION_QUIT, 0, 0, 0};
    return true;
  }
  if (text[0] == 'k') {
    // SDL never gives a key beyond its table, and the input module reads it as an SDLKey
    if (!SessionParseEdge(text + 1, end, SDLK_LAST - 1, &down, &number)) return false;
    *event = {down ? SESSION_KEY_DOWN : SESSION_KEY_UP, 0, static_cast<int>(number), 0};
    return true;
  }
  if (text[0] == 'j') {
    const char* p = text + 1;
    if (!SessionNumber(&p, end, 255, &pad) || !SessionParseEdge(p, end, 255, &down, &number)) {
      return false;
    }
    *event = {down ? SESSION_BUTTON_DOWN : SESSION_BUTTON_UP, static_cast<int>(pad), static_cast<int>(number), 0};
    return true;
  }
  return text[0] == 'a' && SessionParseAxis(text + 1, end, event);
}

// @MICROS:PEN/X/Y[/P]
static bool SessionParseReport(const char* text, size_t length, TouchReport* report) {
  const char* p = text + 1;
  const char* end = text + length;
  uint32_t pen;
  if (!SessionNumber64(&p, end, &report->micros) || p == end || *p++ != ':') return false;
  if (!SessionNumber(&p, end, 1, &pen) || p == end || *p++ != '/') return false;
  report->pen = static_cast<int32_t>(pen);
  return SessionValues(&p, end, &report->values) && p == end;
}

static bool SessionParseDrop(const char* text, size_t length, int* dropped) {
  const size_t prefix = 5;  // "drop="
  uint32_t count;
  if (length <= prefix || memcmp(text, "drop=", prefix) != 0) return false;
  if (!SessionWholeNumber(text + prefix, length - prefix, SESSION_INT_MAX, &count)) return false;
  *dropped = static_cast<int>(count);
  return true;
}

static bool SessionParseDigest(const char* text, size_t length, uint32_t* digest) {
  if (length != 9) return false;
  uint32_t value = 0;
  for (size_t i = 1; i < length; ++i) {
    char c = text[i];
    int nibble = c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
    if (nibble < 0) return false;
    value = value << 4 | static_cast<uint32_t>(nibble);
  }
  *digest = value;
  return true;
}

// Reports and the drop count, which follow the touch read in a version 2 line; *next is the
// first token after them.
static int SessionParseReports(const SessionTokens& tokens, int last, SessionStep* step, int* next, char* message,
                               size_t size) {
  int i = 2;
  for (; i < last && tokens.text[i][0] == '@'; ++i) {
    if (step->touch.reportCount == SESSION_MAX_REPORTS) {
      snprintf(message, size, "more than %d reports in one step", SESSION_MAX_REPORTS);
      return -1;
    }
    if (!SessionParseReport(tokens.text[i], tokens.length[i], &step->reports[step->touch.reportCount])) {
      SessionSay(message, size, "bad report", tokens.text[i], tokens.length[i]);
      return -1;
    }
    step->touch.reportCount += 1;
  }
  if (i < last && tokens.text[i][0] == 'd') {
    if (!SessionParseDrop(tokens.text[i], tokens.length[i], &step->touch.dropped)) {
      SessionSay(message, size, "bad drop count", tokens.text[i], tokens.length[i]);
      return -1;
    }
    i += 1;
  }
  *next = i;
  return 0;
}

static int SessionParseEvents(const SessionTokens& tokens, int first, int last, SessionStep* step, char* message,
                              size_t size) {
  step->eventCount = 0;
  for (int i = first; i < last; ++i) {
    if (step->eventCount == SESSION_MAX_EVENTS) {
      snprintf(message, size, "more than %d events in one step", SESSION_MAX_EVENTS);
      return -1;
    }
    if (!SessionParseEvent(tokens.text[i], tokens.length[i], &step->events[step->eventCount])) {
      SessionSay(message, size, "bad event", tokens.text[i], tokens.length[i]);
      return -1;
    }
    step->eventCount += 1;
  }
  return 0;
}

int SessionParseStep(const char* line, SessionStep* step, char* message, size_t size, int version) {
  SessionTokens tokens;
  if (!SessionSplit(line, &tokens)) {
    snprintf(message, size, "more than %d events in one step", SESSION_MAX_EVENTS);
    return -1;
  }
  if (tokens.count < 2) {
    snprintf(message, size, "a step needs a clock and a touch read");
    return -1;
  }
  if (!SessionParseClock(tokens.text[0], tokens.length[0], step)) {
    SessionSay(message, size, "bad clock", tokens.text[0], tokens.length[0]);
    return -1;
  }
  if (!SessionParseTouch(tokens.text[1], tokens.length[1], version, step)) {
    SessionSay(message, size, "bad touch read", tokens.text[1], tokens.length[1]);
    return -1;
  }
  int last = tokens.count;
  step->hasDigest = tokens.text[last - 1][0] == '=' && last > 2;
  if (step->hasDigest) {
    last -= 1;
    if (!SessionParseDigest(tokens.text[last], tokens.length[last], &step->digest)) {
      SessionSay(message, size, "bad digest", tokens.text[last], tokens.length[last]);
      return -1;
    }
  }
  int first = 2;
  if (version >= 2 && SessionParseReports(tokens, last, step, &first, message, size) != 0) return -1;
  return SessionParseEvents(tokens, first, last, step, message, size);
}

static void SessionFail(SessionReader* reader, const char* what) {
  snprintf(reader->message, sizeof reader->message, "%s:%d: %s", reader->path, reader->line, what);
}

// A carriage return just read ends the line when a line feed follows it (which is taken).
static bool SessionCrEndsLine(FILE* file) {
  int next = getc(file);
  if (next == '\n') return true;
  if (next != EOF) ungetc(next, file);
  return false;
}

// One line into buffer, without its end: a line feed, or a carriage return and a line feed,
// so that a file written with either reads the same, limit included.
static LineResult SessionReadLine(SessionReader* reader, char* buffer) {
  int length = 0;
  int c;
  while ((c = getc(reader->file)) != EOF && c != '\n') {
    if (c == '\r' && SessionCrEndsLine(reader->file)) {
      c = '\n';
      break;
    }
    if (c == '\0' || length == reader->lineMax) {
      reader->line += 1;
      char what[64];
      snprintf(what, sizeof what, "line longer than %d characters", reader->lineMax);
      SessionFail(reader, c == '\0' ? "NUL byte in the line" : what);
      return LINE_BAD;
    }
    buffer[length++] = static_cast<char>(c);
  }
  if (c == EOF && ferror(reader->file)) {
    char what[SESSION_WHAT_SIZE];
    snprintf(what, sizeof what, "read error: %s", strerror(errno));
    SessionFail(reader, what);
    return LINE_BAD;
  }
  if (c == EOF) {
    reader->cut = length > 0;
    return length > 0 ? LINE_CUT : LINE_END;
  }
  reader->line += 1;
  buffer[length] = '\0';
  return LINE_READ;
}

static bool SessionSkipped(const char* line) {
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '\0' || *p == '#';
}

// The numbers of a version 2 header line about the device: axes, pressure, resolution.
static bool SessionHeaderNumbers(SessionReader* reader, const char* line, bool* known) {
  TouchDeviceInfo& device = reader->header.device;
  struct Field {
    const char* name;
    int count;
    int32_t* values[4];
    int* given;
  };
  const Field fields[] = {
      {"axes", 4, {&device.x.minimum, &device.x.maximum, &device.y.minimum, &device.y.maximum}, &device.hasAxes},
      {"pressure", 2, {&device.pressure.minimum, &device.pressure.maximum}, &device.hasPressure},
      {"resolution", 2, {&device.x.resolution, &device.y.resolution}, &reader->resolutionGiven},
  };
  for (const Field& field : fields) {
    size_t name = strlen(field.name);
    if (strncmp(line, field.name, name) != 0 || line[name] != ' ') continue;
    *known = true;
    const char* p = line + name;
    const char* end = p + strlen(p);
    for (int i = 0; i < field.count; ++i) {
      if (p == end || *p++ != ' ' || !SessionSigned(&p, end, field.values[i])) p = nullptr;
      if (p == nullptr) break;
    }
    if (*field.given) {
      SessionFail(reader, "header line given twice");
    } else if (p != end) {
      SessionFail(reader, "bad header numbers");
    } else {
      *field.given = 1;
      return true;
    }
    return false;
  }
  return false;
}

static bool SessionHeaderLine(SessionReader* reader, const char* line) {
  struct Field {
    const char* name;
    char* value;
    int version;  // the first format version that has it
  };
  const Field fields[] = {{"program", reader->header.program, 1},
                          {"platform", reader->header.platform, 1},
                          {"touch", reader->header.touch, 1},
                          {"started", reader->header.started, 1},
                          {"device", reader->header.device.name, 2}};
  for (const Field& field : fields) {
    size_t name = strlen(field.name);
    if (strncmp(line, field.name, name) != 0 || line[name] != ' ' || reader->version < field.version) continue;
    if (field.value[0] != '\0') {
      SessionFail(reader, "header line given twice");
    } else if (strlen(line + name + 1) >= SESSION_TEXT_SIZE) {
      SessionFail(reader, "header value too long");
    } else {
      snprintf(field.value, SESSION_TEXT_SIZE, "%s", line + name + 1);
      return true;
    }
    return false;
  }
  bool known = false;
  if (reader->version >= 2 && SessionHeaderNumbers(reader, line, &known)) return true;
  if (!known) SessionFail(reader, "unknown header line");
  return false;
}

static bool SessionMagicLine(SessionReader* reader, const char* line) {
  size_t magic = strlen(SESSION_MAGIC);
  uint32_t version = 0;
  if (strncmp(line, SESSION_MAGIC, magic) != 0 || line[magic] != ' ' ||
      !SessionWholeNumber(line + magic + 1, strlen(line + magic + 1), 1000000, &version)) {
    SessionFail(reader, "not a tapwise session");
    return false;
  }
  if (version < 1 || version > static_cast<uint32_t>(SESSION_FORMAT_VERSION)) {
    SessionFail(reader, "a session of a format version this program does not read");
    return false;
  }
  reader->version = static_cast<int>(version);
  reader->lineMax = version == 1 ? SESSION_LINE_MAX_V1 : SESSION_LINE_MAX;
  return true;
}

static bool SessionLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Header lines start with a letter; the first other line that is not blank or a comment
// ends the header, and is kept as the first step's.
static bool SessionReadHeader(SessionReader* reader) {
  char* line = reader->buffer;
  bool magic = false;
  for (;;) {
    LineResult result = SessionReadLine(reader, line);
    if (result == LINE_BAD) return false;
    if (result != LINE_READ) {
      if (!magic) SessionFail(reader, "not a tapwise session");
      return magic;
    }
    if (SessionSkipped(line)) continue;
    if (magic && !SessionLetter(line[0])) {
      reader->pending = 1;
      return true;
    }
    if (!magic ? !SessionMagicLine(reader, line) : !SessionHeaderLine(reader, line)) return false;
    magic = true;
  }
}

// A byte-order mark that an editor put before the first line is no part of it.
static void SessionSkipByteOrderMark(FILE* file) {
  int first = getc(file);
  if (first != 0xEF) {
    if (first != EOF) ungetc(first, file);
    return;
  }
  // EF not followed by BB BF starts no session either: its first line is refused
  if (getc(file) == 0xBB) getc(file);
}

// The system's reason a file cannot be read, also for a folder, which opens as a file does.
static int SessionOpenFailure(FILE* file) {
  if (file == nullptr) return errno;
  struct stat status;
  if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) return EISDIR;
  return 0;
}

int SessionOpen(SessionReader* reader, const char* path) {
  memset(reader, 0, sizeof *reader);
  if (strlen(path) >= sizeof reader->path) {
    // no file of the system has such a path; the message shows as much of it as it holds
    snprintf(reader->message, sizeof reader->message, "%.*s...: %s", SESSION_PATH_SIZE - 1, path,
             strerror(ENAMETOOLONG));
    return -1;
  }
  reader->lineMax = SESSION_LINE_MAX_V1;
  snprintf(reader->path, sizeof reader->path, "%s", path);
  reader->file = fopen(path, "rb");
  int failure = SessionOpenFailure(reader->file);
  if (failure != 0) {
    snprintf(reader->message, sizeof reader->message, "%s: %s", path, strerror(failure));
    SessionClose(reader);
    return -1;
  }
  SessionSkipByteOrderMark(reader->file);
  if (SessionReadHeader(reader)) return 0;
  SessionClose(reader);
  return -1;
}

int SessionRead(SessionReader* reader, SessionStep* step) {
  if (reader->file == nullptr) return 0;
  char* line = reader->buffer;
  for (;;) {
    // the first step's line, read with the header, is in the buffer already
    LineResult result = reader->pending ? LINE_READ : SessionReadLine(reader, line);
    reader->pending = 0;
    if (result == LINE_BAD) return -1;
    if (result != LINE_READ) return 0;
    if (SessionSkipped(line)) continue;
    char what[SESSION_WHAT_SIZE];
    if (SessionParseStep(line, step, what, sizeof what, reader->version) != 0) {
      SessionFail(reader, what);
      return -1;
    }
    reader->stepsRead += 1;
    return 1;
  }
}

void SessionClose(SessionReader* reader) {
  if (reader->file != nullptr) fclose(reader->file);
  reader->file = nullptr;
}

// Appends printf-style text at *used; false once it no longer fits.
static bool SessionAppend(char* line, size_t size, size_t* used, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

static bool SessionAppend(char* line, size_t size, size_t* used, const char* format, ...) {
  if (*used >= size) return false;
  va_list arguments;
  va_start(arguments, format);
  // va_start is just above: the analyser loses it on this path
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
  int written = vsnprintf(line + *used, size - *used, format, arguments);
  va_end(arguments);
  if (written < 0 || static_cast<size_t>(written) >= size - *used) return false;
  *used += static_cast<size_t>(written);
  return true;
}

static bool SessionFormatEvent(const SessionEvent& event, char* line, size_t size, size_t* used) {
  switch (event.kind) {
    case SESSION_KEY_DOWN: return SessionAppend(line, size, used, " k+%d", event.code);
    case SESSION_KEY_UP: return SessionAppend(line, size, used, " k-%d", event.code);
    case SESSION_BUTTON_DOWN: return SessionAppend(line, size, used, " j%d+%d", event.pad, event.code);
    case SESSION_BUTTON_UP: return SessionAppend(line, size, used, " j%d-%d", event.pad, event.code);
    case SESSION_AXIS: return SessionAppend(line, size, used, " a%d.%d=%d", event.pad, event.code, event.value);
    default: return SessionAppend(line, size, used, " quit");
  }
}

static bool SessionFormatValues(const TouchValues& values, const char* lead, char* line, size_t size, size_t* used) {
  if (!SessionAppend(line, size, used, "%s%d/%d", lead, values.x, values.y)) return false;
  return values.pressure == TOUCH_NO_PRESSURE || SessionAppend(line, size, used, "/%d", values.pressure);
}

static bool SessionFormatTouch(const SessionStep& step, char* line, size_t size, size_t* used) {
  for (const SessionTouchWord& word : TOUCH_WORDS) {
    if (word.kind == step.touch.kind) return SessionAppend(line, size, used, " %s", word.word);
  }
  const TouchSample& sample = step.touch.sample;
  if (!SessionAppend(line, size, used, " %u/%u/%u", sample.pen, sample.rawX, sample.rawY)) return false;
  return !step.touch.hasValues || SessionFormatValues(step.touch.values, ":", line, size, used);
}

static bool SessionFormatReports(const SessionStep& step, char* line, size_t size, size_t* used) {
  for (int i = 0; i < step.touch.reportCount && i < SESSION_MAX_REPORTS; ++i) {
    const TouchReport& report = step.reports[i];
    if (!SessionAppend(line, size, used, " @%llu:%d", static_cast<unsigned long long>(report.micros),
                       report.pen != 0)) {
      return false;
    }
    if (!SessionFormatValues(report.values, "/", line, size, used)) return false;
  }
  return step.touch.dropped == 0 || SessionAppend(line, size, used, " drop=%d", step.touch.dropped);
}

int SessionFormatStep(const SessionStep& step, char* line, size_t size) {
  size_t used = 0;
  bool fits = step.tickCount == 0 ? SessionAppend(line, size, &used, "-") : true;
  for (int i = 0; i < step.tickCount && i < SESSION_MAX_TICKS; ++i) {
    fits = fits && SessionAppend(line, size, &used, i == 0 ? "%u" : ",%u", step.ticks[i]);
  }
  fits = fits && SessionFormatTouch(step, line, size, &used);
  fits = fits && SessionFormatReports(step, line, size, &used);
  for (int i = 0; i < step.eventCount && i < SESSION_MAX_EVENTS; ++i) {
    fits = fits && SessionFormatEvent(step.events[i], line, size, &used);
  }
  if (step.hasDigest) fits = fits && SessionAppend(line, size, &used, " =%08x", step.digest);
  return fits ? static_cast<int>(used) : -1;
}

static int SessionFlushed(FILE* file) { return fflush(file) == 0 && !ferror(file) ? 0 : -1; }

static void SessionWriteDevice(FILE* file, const TouchDeviceInfo& device) {
  if (device.name[0] != '\0') fprintf(file, "device %s\n", device.name);
  if (device.hasAxes) {
    fprintf(file, "axes %d %d %d %d\n", device.x.minimum, device.x.maximum, device.y.minimum, device.y.maximum);
  }
  if (device.hasPressure) fprintf(file, "pressure %d %d\n", device.pressure.minimum, device.pressure.maximum);
  if (device.x.resolution != 0 || device.y.resolution != 0) {
    fprintf(file, "resolution %d %d\n", device.x.resolution, device.y.resolution);
  }
}

int SessionWriteHeader(FILE* file, const SessionHeader& header) {
  fprintf(file, "%s %d\n", SESSION_MAGIC, SESSION_FORMAT_VERSION);
  const char* const names[] = {"program", "platform", "touch", "started"};
  const char* const values[] = {header.program, header.platform, header.touch, header.started};
  for (size_t i = 0; i < std::size(names); ++i) {
    if (values[i][0] != '\0') fprintf(file, "%s %s\n", names[i], values[i]);
  }
  SessionWriteDevice(file, header.device);
  return SessionFlushed(file);
}

int SessionWriteStep(FILE* file, const SessionStep& step) {
  static char line[SESSION_LINE_MAX + 2];
  int length = SessionFormatStep(step, line, sizeof line - 1);
  if (length < 0) return -1;
  line[length] = '\n';
  if (fwrite(line, 1, static_cast<size_t>(length) + 1, file) != static_cast<size_t>(length) + 1) {
    return -1;
  }
  return SessionFlushed(file);
}

int SessionEventFromSdl(const SDL_Event& event, SessionEvent* kept) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      *kept = {event.type == SDL_KEYDOWN ? SESSION_KEY_DOWN : SESSION_KEY_UP, 0, static_cast<int>(event.key.keysym.sym),
               0};
      return 1;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      *kept = {event.type == SDL_JOYBUTTONDOWN ? SESSION_BUTTON_DOWN : SESSION_BUTTON_UP, event.jbutton.which,
               event.jbutton.button, 0};
      return 1;
    case SDL_JOYAXISMOTION: *kept = {SESSION_AXIS, event.jaxis.which, event.jaxis.axis, event.jaxis.value}; return 1;
    case SDL_QUIT: *kept = {SESSION_QUIT, 0, 0, 0}; return 1;
    default: return 0;
  }
}

SDL_Event SessionEventToSdl(const SessionEvent& kept) {
  SDL_Event event = {};
  switch (kept.kind) {
    case SESSION_KEY_DOWN:
    case SESSION_KEY_UP:
      event.type = kept.kind == SESSION_KEY_DOWN ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.state = kept.kind == SESSION_KEY_DOWN ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.sym = static_cast<SDLKey>(kept.code);
      break;
    case SESSION_BUTTON_DOWN:
    case SESSION_BUTTON_UP:
      event.type = kept.kind == SESSION_BUTTON_DOWN ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
      event.jbutton.which = static_cast<Uint8>(kept.pad);
      event.jbutton.button = static_cast<Uint8>(kept.code);
      event.jbutton.state = kept.kind == SESSION_BUTTON_DOWN ? SDL_PRESSED : SDL_RELEASED;
      break;
    case SESSION_AXIS:
      event.type = SDL_JOYAXISMOTION;
      event.jaxis.which = static_cast<Uint8>(kept.pad);
      event.jaxis.axis = static_cast<Uint8>(kept.code);
      event.jaxis.value = static_cast<Sint16>(kept.value);
      break;
    default: event.type = SDL_QUIT; break;
  }
  return event;
}

uint32_t SessionFrameDigest(const SDL_Surface* surface) {
  uint32_t hash = 2166136261u;
  for (int y = 0; y < surface->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    for (int i = 0; i < surface->w * surface->format->BytesPerPixel; ++i) {
      hash = (hash ^ row[i]) * 16777619u;
    }
  }
  return hash;
}
