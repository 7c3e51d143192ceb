// The manual page written at build time against the built program's --help: the same
// options in the same order, each with its argument and its text; and the page as man
// sets it, without a warning from groff.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

// The built program with one option.
Ran Program(const char* option) {
  ProgramRun run;
  run.arguments = {option};
  return RunProgram(run);
}

// A shell command line, as a person types it.
Ran Shell(const std::string& command) {
  ProgramRun run;
  run.program = "/bin/sh";
  run.arguments = {"-c", command};
  return RunProgram(run);
}

// Runs of blanks as one space, none at either end.
std::string Squeeze(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The usage's option lines, "--name [ARG] help" each.
std::vector<std::string> HelpOptions(const std::string& usage) {
  std::vector<std::string> options;
  std::istringstream lines(usage);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("  --", 0) == 0) options.push_back(Squeeze(line));
  }
  return options;
}

// roff's escapes as the page uses them, back to plain text.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
    } else if (text[i + 1] == '-') {
      out += '-';
      ++i;
    } else if (text[i + 1] == 'e') {
      out += '\\';
      ++i;
    } else if (text[i + 1] == '&') {
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The OPTIONS section's entries, each ".TP", then ".B --name" or ".BI --name " ARG"",
// then its text up to the next request, as "--name [ARG] text".
std::vector<std::string> PageOptions(const std::string& page) {
  std::vector<std::string> options;
  std::istringstream lines(page);
  std::string line;
  bool inOptions = false;
  while (std::getline(lines, line)) {
    if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH OPTIONS";
    if (!inOptions || line != ".TP") continue;
    std::string head;
    if (!std::getline(lines, head)) break;
    std::string entry;
    if (head.rfind(".BI ", 0) == 0) {
      size_t quote = head.find(" \" ");
      EXPECT_NE(std::string::npos, quote) << head;
      if (quote == std::string::npos) continue;
      std::string argument = head.substr(quote + 3);
      if (!argument.empty() && argument.back() == '"') argument.pop_back();
      entry = head.substr(4, quote - 4) + " " + argument;
    } else if (head.rfind(".B ", 0) == 0) {
      entry = head.substr(3);
    } else {
      ADD_FAILURE() << "an option entry that is not set in bold: " << head;
      continue;
    }
    std::string text;
    while (lines.peek() != '.' && std::getline(lines, line)) text += " " + line;
    options.push_back(Squeeze(Unescape(entry + text)));
  }
  return options;
}

std::string ReadPage() {
  std::ifstream in(TAPWISE_MAN_PAGE);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ManPageTest, ListsTheOptionsOfHelp) {
  Ran help = Program("--help");
  ASSERT_EQ(0, help.status);
  std::vector<std::string> fromHelp = HelpOptions(help.out);
  ASSERT_GT(fromHelp.size(), 10u) << help.out;
  std::string page = ReadPage();
  ASSERT_FALSE(page.empty()) << "no page at " << TAPWISE_MAN_PAGE;
  EXPECT_EQ(fromHelp, PageOptions(page));
}

TEST(ManPageTest, NamesTheVersionOfTheProgram) {
  Ran version = Program("--version");
  ASSERT_EQ(0, version.status);
  std::string page = ReadPage();
  std::string title = page.substr(0, page.find('\n'));
  ASSERT_EQ(0u, title.rfind(".TH TAPWISE 1 ", 0)) << title;
  EXPECT_NE(std::string::npos, title.find("\"" + version.out.substr(0, version.out.size() - 1) + "\""))
      << title << " against " << version.out;
}

// man as a person reads it: every option of --help in the set text, and groff without a
// word of warning about the page.
TEST(ManPageTest, ManSetsThePageWithoutWarnings) {
  if (Shell("command -v man").status != 0) GTEST_SKIP() << "no man here";
  Ran set = Shell(std::string("MANWIDTH=80 man --warnings -E UTF-8 -l '") + TAPWISE_MAN_PAGE + "' >/dev/null");
  EXPECT_EQ(0, set.status);
  EXPECT_EQ("", set.err);
  Ran text = Shell(std::string("MANWIDTH=200 man -E ascii -l '") + TAPWISE_MAN_PAGE + "'");
  Ran help = Program("--help");
  for (const std::string& option : HelpOptions(help.out)) {
    std::string name = option.substr(0, option.find(' '));
    EXPECT_NE(std::string::npos, text.out.find(name)) << name;
  }
}

}  // namespace
