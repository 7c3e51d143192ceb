// Writes the manual page tapwise(1) in roff. Its OPTIONS section comes from the one option
// table (app/options.cpp) that --help prints, so the two cannot disagree; the rest is the
// program's own description. Usage: tapwise_man_page DATE DATA_FOLDER [OUTPUT]   (standard
// output without OUTPUT; DATA_FOLDER is the installed data folder the page names).
#include <cstdio>
#include <cstring>

#include "app/options.h"

namespace {

// Everything after OPTIONS, in roff as it stands.
const char* const MAN_BODY[] = {
    ".SH CONTROLS",
    "On the desktop the left mouse button over the window is the pen, and keys stand in",
    "for the handheld's pad:",
    ".TP 24",
    "arrow keys",
    "up, down, left, right",
    ".TP",
    "space or \\fBz\\fR; \\fBx\\fR; \\fBc\\fR; \\fBv\\fR",
    "A; B; X; Y",
    ".TP",
    "\\fBl\\fR or \\fBr\\fR",
    "L or R: switch to the other demo; in the test mode, turn the page",
    ".TP",
    "\\fB+\\fR or \\fB\\-\\fR",
    "volume up or down",
    ".TP",
    "\\fBk\\fR",
    "CLICK: open or close the hardware test mode",
    ".TP",
    "Return with BackSpace",
    "START with SELECT: quit",
    ".TP",
    "Escape or \\fBq\\fR",
    "quit",
    ".PP",
    "The first demo shows a square that the pen takes, turns and pulls; the second a disc",
    "that the pen picks up and flings. The test mode has four pages: the pen's trace, an",
    "accuracy check over five targets that can write a \\fIpointercal\\fR file, the pad's",
    "buttons and axes, and effects and music played on either side.",
    ".SH FILES",
    ".TP",
    "\\fIascii.bmp\\fR, \\fIdemo1.png\\fR, \\fIdemo2.png\\fR, \\fIsounddat.lst\\fR and the sounds it names",
    "The program's data, read from the working directory when it holds them, else from the",
    "program's own folder, else from",
    ".IR @DATADIR@ .",
    "A file that is missing turns its feature off for the run.",
    ".TP",
    ".I pointercal",
    "written into the working directory by the test mode's accuracy page.",
    ".TP",
    ".I /dev/touchscreen/wm97xx",
    "the handheld build's touch panel; without it, the first input-event touch panel.",
    ".SH ENVIRONMENT",
    ".TP",
    ".B SDL_VIDEODRIVER",
    ".TQ",
    ".B SDL_AUDIODRIVER",
    "SDL's drivers; \\fBdummy\\fR runs the program without a display or without sound.",
    ".TP",
    ".B TAPWISE_TOUCH",
    "the handheld build's touch device, when \\fB\\-\\-touch\\fR does not name one.",
    ".SH EXIT STATUS",
    ".TP",
    ".B 0",
    "the program ended as asked.",
    ".TP",
    ".B 1",
    "a replayed frame differed from its recording, a session could not be replayed, or the",
    "probe found no touch device.",
    ".TP",
    ".B 2",
    "a bad command line; the usage is printed on standard error.",
    ".TP",
    ".B 255",
    "SDL or the display could not be started.",
    ".SH EXAMPLES",
    "Record a run, then check it against the same build with no display:",
    ".PP",
    ".EX",
    "tapwise \\-\\-record pen.session",
    "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy tapwise \\-\\-replay pen.session",
    ".EE",
    ".PP",
    "Watch the touch panel's samples for ten seconds as comma-separated values:",
    ".PP",
    ".EX",
    "tapwise \\-\\-probe \\-\\-seconds 10 \\-\\-csv > pen.csv",
    ".EE",
    ".SH SEE ALSO",
    ".BR evtest (1),",
    ".BR libinput (1)",
};

// Text from the tables, set in roff: a backslash printed as one, and a dash that starts a
// word (an option's) as a minus sign rather than a hyphen.
void ManWrite(FILE* out, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    bool wordStart = c == text || c[-1] == ' ' || c[-1] == '(' || c[-1] == '-';
    if (*c == '\\') {
      fputs("\\e", out);
    } else if (*c == '-' && wordStart) {
      fputs("\\-", out);
    } else {
      if (c == text && (*c == '.' || *c == '\'')) fputs("\\&", out);
      fputc(*c, out);
    }
  }
}

void ManWriteOptions(FILE* out) {
  fputs(".SH OPTIONS\n", out);
  for (int i = 0; i < AppOptionCount(); ++i) {
    AppOptionText option = AppOptionAt(i);
    fputs(".TP\n", out);
    fputs(option.argument != nullptr ? ".BI " : ".B ", out);
    ManWrite(out, option.name);
    if (option.argument != nullptr) {
      fputs(" \" ", out);
      ManWrite(out, option.argument);
      fputc('"', out);
    }
    fputc('\n', out);
    ManWrite(out, option.help);
    fputc('\n', out);
  }
  fputs(".PP\nOptions that go only with others:\n", out);
  for (int i = 0; i < AppOptionRuleCount(); ++i) {
    AppOptionRule rule = AppOptionRuleAt(i);
    fputs(".br\n.B ", out);
    ManWrite(out, rule.name);
    fputc('\n', out);
    ManWrite(out, rule.fault);
    fputc('\n', out);
  }
  fputs(
      ".PP\nAny other argument, or an option without its argument, prints the usage on\n"
      "standard error and ends with status 2 before anything is opened.\n",
      out);
}

void ManWriteHead(FILE* out, const char* date) {
  fprintf(out, ".TH TAPWISE 1 \"%s\" \"tapwise %s\" \"User Commands\"\n", date, APP_VERSION);
  fputs(
      ".SH NAME\n"
      "tapwise \\- touch\\-pen, pad and sound test program\n"
      ".SH SYNOPSIS\n"
      ".B tapwise\n"
      "[\\fIOPTION\\fR]...\n"
      ".SH DESCRIPTION\n"
      ".B tapwise\n"
      "tests a touch panel, a pad and the sound of a small ARM Linux handheld (a 320 by 240\n"
      "screen, a resistive touch panel, a pad and stereo sound); on a Linux desktop it runs\n"
      "in a window with the mouse as the pen. It shows a status column (volume, pointer, pen,\n"
      "step counter, frame times, pad bits) over two demo scenes, and a hardware test mode.\n"
      "It can record what it reads into a session file, replay one and check that the same\n"
      "frames are drawn, save the frames as pictures, and print the panel's samples.\n"
      ".PP\n"
      "With no option it runs the demos, and when it ends it starts the handheld's menu\n"
      "program where there is one.\n",
      out);
}

// The body's lines, with the installed data folder put in.
void ManWriteBody(FILE* out, const char* dataFolder) {
  const char* const MARK = "@DATADIR@";
  for (const char* line : MAN_BODY) {
    const char* mark = strstr(line, MARK);
    if (mark == nullptr) {
      fprintf(out, "%s\n", line);
    } else {
      fprintf(out, "%.*s", static_cast<int>(mark - line), line);
      ManWrite(out, dataFolder);
      fprintf(out, "%s\n", mark + strlen(MARK));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: tapwise_man_page DATE DATA_FOLDER [OUTPUT]\n");
    return 2;
  }
  FILE* out = argc == 4 ? fopen(argv[3], "w") : stdout;
  if (out == nullptr) {
    perror(argv[3]);
    return 1;
  }
  ManWriteHead(out, argv[1]);
  ManWriteOptions(out);
  ManWriteBody(out, argv[2]);
  bool written = fflush(out) == 0 && !ferror(out);
  if (out != stdout) written = fclose(out) == 0 && written;
  return written ? 0 : 1;
}
