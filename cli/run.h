#pragma once
// The whole of folioexe-cli behind main: parse, run one command, report, return the exit
// code. main only adds what belongs to a process (the stub, Ctrl-C, wide arguments).
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace folio::cli {

enum ExitCode : int { kExitOk = 0, kExitSomeFailed = 1, kExitUsage = 2, kExitStopped = 130 };

// args: everything after the program name, UTF-8. `stop` is set from outside (Ctrl-C).
// `unpackedStub`: the viewer stub ready to write, when the program carries it so; empty: the
// packed EXEFILE/HEAD resource is inflated once per run.
int runCli(const std::vector<std::string>& args, const std::atomic<bool>& stop,
           std::span<const std::uint8_t> unpackedStub = {});

}  // namespace folio::cli
