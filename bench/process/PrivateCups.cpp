// The print server of the process figures: the tests' private cupsd with N
// raw queues on USB printers, so that listing them costs what a real
// server's answer costs.
//   private-cups N
// prints the server's socket path once the queues are there, then serves
// until its standard input ends, and stops the server.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/CupsServer.h"

namespace {

// A termination signal ends the wait for standard input, so that the
// server is stopped on the way out.
void Interrupt(int) {}

}  // namespace

int main(int argc, char** argv) {
  const int queues = argc == 2 ? std::atoi(argv[1]) : -1;
  if (queues < 0) {
    std::fprintf(stderr, "usage: private-cups N\n");
    return 2;
  }
  testing_support::CupsServer server;
  if (!server.Running()) {
    std::fprintf(stderr, "private-cups: %s\n", server.failure().c_str());
    return 1;
  }
  // The queues' backend is never run: nothing is printed.
  if (!server.AddBackend("usb", "#!/bin/sh\nexit 0\n")) return 1;
  for (int i = 1; i <= queues; ++i) {
    const std::string number = std::to_string(i);
    if (!server.AddQueue("dmp" + number, "usb://TANDY/DMP%20440?serial=" + number)) {
      std::fprintf(stderr, "private-cups: cannot add a queue: %s\n", server.Log().c_str());
      return 1;
    }
  }
  std::printf("%s\n", server.server().c_str());
  std::fflush(stdout);
  struct sigaction action {};
  action.sa_handler = Interrupt;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}
