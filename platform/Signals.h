// The termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) as the program
// meets them: caught into a flag and a self-pipe, so that the run unwinds
// from wherever it waits (an input or clock read, the printer's wait, a file
// read or a blocked open) and every destructor runs; the entry then exits
// with 128 + the signal's number.
#pragma once

#include <signal.h>

#include <array>

#include "platform/Platform.h"

namespace platform {

inline constexpr std::array<int, 4> kTerminationSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Catches the termination signals, except those the program inherited as
// ignored (nohup), and gives SIGCHLD its default action, so that the
// program's own children can be waited for. Called once at start, before any
// thread is started.
void CatchTerminationSignals();

// The number of the first termination signal that arrived, or 0.
int ArrivedSignal();

// Throws Interrupted (Platform.h) when a termination signal has arrived.
void ThrowIfInterrupted();

// For a call that failed with errno `error`: throws Interrupted when a
// termination signal has arrived; otherwise true when the call was only
// interrupted (EINTR) and is to be made again.
bool InterruptedCall(int error);

// Readable once a termination signal has arrived (for poll); -1 when the
// signals are not caught.
int InterruptionDescriptor();

}  // namespace platform
