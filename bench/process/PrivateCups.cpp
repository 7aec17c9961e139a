// A private CUPS server for the process figures: the tests' own fixture
// with N raw queues. Prints the socket's path on a line once the queues are
// there, and runs until its standard input is closed; then cupsd is stopped
// and its directory removed.
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/support/CupsServer.h"

int main(int argc, char** argv) {
  const int queues = argc > 1 ? std::atoi(argv[1]) : 0;
  testing_support::CupsServer server;
  if (!server.Running()) {
    std::cerr << "private-cups: " << server.failure() << '\n';
    return 1;
  }
  for (int i = 1; i <= queues; ++i) {
    if (server.AddCaptureQueue("queue" + std::to_string(i)).empty()) {
      std::cerr << "private-cups: queue" << i << " could not be added: " << server.Log() << '\n';
      return 1;
    }
  }
  std::cout << server.server() << std::endl;
  for (char c; std::cin.get(c);) {
  }
  return 0;
}
