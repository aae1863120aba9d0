#pragma once
// How the desktop program ends: at once, with exit code 0, never waiting for
// the worker thread (it may be blocked in a call to the window thread), but
// never cutting a file the worker is writing either.
namespace caloria {

struct RunState;

// Waits until no file is being written, keeps any new one from starting,
// flushes the console and ends the process with code.
[[noreturn]] void endProcess(RunState& state, int code = 0);

}  // namespace caloria
