// A kernel on the headless platform for the build's tools: drive C on a host
// directory, an empty environment, no printer. Started in mode 12 with the
// settings at their defaults and the kernel palette set.
#pragma once

#include <string>

#include "kernel/Kernel.h"
#include "platform/headless/Headless.h"
#include "platform/posix/Posix.h"

namespace data_tools {

class HeadlessKernel {
 public:
  explicit HeadlessKernel(const std::string& drive_c);
  vexo::Kernel& operator*() { return k_; }

 private:
  class EmptyEnvironment final : public platform::Environment {
   public:
    std::string Get(std::string_view) override { return ""; }
  };
  class NoPrinter final : public platform::Printer {
   public:
    int Write(std::span<const uint8_t>) override { return 0; }
  };

  EmptyEnvironment environment_;
  NoPrinter printer_;
  platform::posix::HeapMemory memory_;
  platform::posix::DosDrives drives_;
  platform::headless::Machine machine_;
  platform::Platform platform_;
  vexo::Kernel k_;
};

}  // namespace data_tools
