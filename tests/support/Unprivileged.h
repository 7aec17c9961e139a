// Work done as a user without privileges, so that a test of permissions
// sees what an ordinary user sees even when the tests run as root.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

// Whether the tests run as root (their own checks of access then pass).
bool RunningAsRoot();

// Runs `work` and returns what it returns: as root, in a child process that
// has taken the ids of the user "nobody" first; otherwise in this process.
// `work` must not use the test framework's checks.
std::string AsUnprivilegedUser(const std::function<std::string()>& work);

}  // namespace testing_support
