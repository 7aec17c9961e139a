/*
 * Wires one headless machine and the tool's own small services into a running kernel.
 */
#include "tools/data/HeadlessKernel.h"

#include <iostream>

namespace data_tools {

namespace {
platform::headless::Options Quiet() {
  platform::headless::Options options;
  options.text_out = &std::cerr;
  return options;
}
}  // namespace

// Members initialise in the header's declaration order, so platform_ must stay declared after
// everything it uses.
HeadlessKernel::HeadlessKernel(const std::string& drive_c)
    : drives_({{'C', drive_c}}, 'C'),
      machine_(Quiet()),
      platform_{machine_, machine_, machine_, machine_,     machine_,
                machine_, printer_, drives_,  environment_, memory_},
      k_(platform_) {
  vexo::ScreenSetup(k_, 12, -1);
  vexo::ReadConfig(k_, "");
}

}  // namespace data_tools
