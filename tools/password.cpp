#include "tools/password.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace tunora_tool {
namespace {

struct termios g_savedTerminal;

// Ctrl-C at the prompt must not leave the terminal without echo.
void RestoreTerminalAndDie(int signalNumber) {
  tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

bool ReadLine(std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = getchar()) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool PromptWithoutEcho(std::string& password) {
  if (tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0) return ReadLine(password);
  struct termios quiet = g_savedTerminal;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  struct sigaction restore {
  }, oldInt{}, oldTerm{};
  restore.sa_handler = RestoreTerminalAndDie;
  sigaction(SIGINT, &restore, &oldInt);
  sigaction(SIGTERM, &restore, &oldTerm);
  // Echo goes off before the prompt shows: what is typed after it must
  // neither appear nor be flushed away with earlier type-ahead.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  fputs("Password: ", stderr);
  fflush(stderr);
  bool got = ReadLine(password);
  tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  fputs("\n", stderr);
  return got;
}

}  // namespace

bool ReadPassword(std::string& password, std::string& problem) {
  bool got = isatty(STDIN_FILENO) ? PromptWithoutEcho(password) : ReadLine(password);
  if (!got) problem = "no password given: type it at the prompt or pipe it to standard input";
  return got;
}

}  // namespace tunora_tool
