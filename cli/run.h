#pragma once
// The whole of folioexe-cli behind main: parse, run one command, report, return the exit
// code. main only adds what belongs to a process (the stub, Ctrl-C, wide arguments).
#include <atomic>
#include <string>
#include <vector>

namespace folio::cli {

enum ExitCode : int { kExitOk = 0, kExitSomeFailed = 1, kExitUsage = 2, kExitStopped = 130 };

// args: everything after the program name, UTF-8. `stop` is set from outside (Ctrl-C).
int runCli(const std::vector<std::string>& args, const std::atomic<bool>& stop);

}  // namespace folio::cli
