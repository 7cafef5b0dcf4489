// SPDX-License-Identifier: MIT
//
// korvelgraph: the command-line face of the library.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "korvelgraphline/version.h"

namespace korvelgraph {
namespace {

// Names are matched in order by main, so the second "bar" and "line" entries never dispatch on
// their own; they reach the same RunBar and RunLine and exist so the help lists both usages of
// each command.
const Command kCommands[] = {
    {"bar", "[--force] [--strict] [--report] [--format bmp|png] VALUES OUT",
     "draw a bar chart of the values (a file, or - for standard input) into OUT\n"
     "      (a file, or - for standard output); PNG when OUT ends in .png",
     RunBar},
    {"line", "[--force] [--strict] [--report] [--format bmp|png] VALUES OUT",
     "draw a line chart of the values, as bar draws a bar chart", RunLine},
    {"bar", "[--force] [--report] [--format bmp|png] [--jobs N] --out-dir DIR FILE...",
     "draw each FILE into DIR/NAME.bmp (or .png), on N threads (default: one\n"
     "      per core); goes on past a failed file and names every failure",
     RunBar},
    {"line", "[--force] [--report] [--format bmp|png] [--jobs N] --out-dir DIR FILE...",
     "the same for line charts", RunLine},
    {"info", "FILE.bmp", "print the header fields of a BMP file", RunInfo},
    {"convert", "IN OUT [--format bmp|png] [--depth N] [--gray] [--rescale MODE SIZE]",
     "load a BMP or PNG file and save it again (as PNG when OUT ends in .png):\n"
     "      rescaled (MODE P: SIZE percent; W, H: SIZE pixels wide or high; F:\n"
     "      longer side SIZE pixels; the result is 24-bit), at N bits per pixel\n"
     "      (1, 4, 8, 16, 24 or 32), with a gray colour table (--gray, at 1, 4\n"
     "      or 8 bits)",
     RunConvert},
};

// The caller picks the stream: stderr when no command was given (exit 1), stdout for --help (exit
// 0).
void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "Usage: korvelgraph COMMAND ARGUMENTS\n"
               "       korvelgraph --help | --version\n\n"
               "Commands:\n");
  for (const Command& command : kCommands) {
    std::fprintf(out, "  korvelgraph %s %s\n      %s\n", command.name, command.usage,
                 command.summary);
  }
  std::fprintf(out,
               "\nChart options:\n"
               "  --force     replace an OUT that is not a BMP or PNG file\n"
               "  --strict    a value file that cannot be read is an error (otherwise a\n"
               "              warning, and the chart shows its axes only)\n"
               "  --report    print lines read, values plotted, maximum and bytes written\n"
               "  --format    bmp or png, whatever OUT is called\n"
               "\nVALUES holds one decimal number per line; the lines that end in a line\n"
               "break are plotted, at most 799. A chart is 800 x 600 pixels; as BMP,\n"
               "1,440,054 bytes. OUT is replaced whole or not at all; it is never the\n"
               "value file itself. Exit status: 0 on success, 1 on failure (message on\n"
               "stderr).\n");
}

}  // namespace

namespace {

// The caller owns the va_list, calling va_start before and va_end after; vfprintf consumes it, so
// it cannot be passed a second time.
void PrintLine(const char* prefix, const char* format, va_list arguments) {
  std::fputs(prefix, stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
}

// The program's version; a library of another version, which the program
// runs with after an update of the library alone, is named as well.
void PrintVersion() {
  std::printf("korvelgraph %s", KORVELGRAPHLINE_VERSION_STRING);
  // Compares the version compiled into the program with the one the loaded library reports, so the
  // library's own string is printed only when they differ.
  if (korvel_version() != KORVELGRAPHLINE_VERSION) {
    std::printf(" (library %s)", korvel_version_string());
  }
  std::printf("\n");
}

}  // namespace

bool NamesPngFile(const char* name) {
  const std::size_t length = std::strlen(name);
  // The length check keeps name + length - 4 inside the string: "a.PNG" (5 characters) compares
  // ".PNG" and is true, "png" (3) is false at once.
  return length >= 4 && strcasecmp(name + length - 4, ".png") == 0;
}

// Returning 1 lets callers write return Fail(...) to fail and exit with one statement.
int Fail(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintLine("korvelgraph: ", format, arguments);
  va_end(arguments);
  return 1;
}

void Warn(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintLine("korvelgraph: warning: ", format, arguments);
  va_end(arguments);
}

}  // namespace korvelgraph

int main(int argc, char** argv) {
  using namespace korvelgraph;
  // With no arguments at all there is nothing to dispatch, so the help goes to stderr as an error.
  if (argc < 2) {
    PrintHelp(stderr);
    return 1;
  }
  // Only the first argument is checked, so "korvelgraph bar --help" reaches RunBar instead of
  // printing this help.
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintHelp(stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    PrintVersion();
    return 0;
  }
  for (const Command& command : kCommands) {
    // Each command sees only its own arguments: for "korvelgraph info x.bmp" argc is 3, so RunInfo
    // gets argc 1 and argv[0] "x.bmp"; argc is at least 2 here, so argc - 2 is never negative.
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
  }
  return Fail("unknown command '%s' (try --help)", argv[1]);
}
