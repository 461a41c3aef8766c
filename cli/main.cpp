// folioexe-cli: converts PDF documents to Output EXE files without a window, and describes
// Output EXE files.
#include <atomic>
#include <csignal>
#include <string>
#include <vector>

#include "cli/run.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/text.h"
#else
#include "cli/embedded_stub.h"
#endif

namespace {

// Set by Ctrl-C; every running build sees it at its next chunk and cancels itself.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");

#ifdef _WIN32
BOOL WINAPI onConsoleControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        stopRequested.store(true);
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // The process ends when this returns: give the builds a moment to remove their
        // partial outputs first.
        stopRequested.store(true);
        Sleep(2000);
        return TRUE;
    default:
        return FALSE;
    }
}
#else
extern "C" void onSignal(int) {
    if (stopRequested.exchange(true)) {
        // A second Ctrl-C: the user wants out now, whatever is left behind.
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
}
#endif

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    SetConsoleOutputCP(CP_UTF8);  // our text is UTF-8
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(folio::narrow(argv[i]));
    return folio::cli::runCli(args, stopRequested);
}
#else
int main(int argc, char** argv) {
    folio::cli::registerEmbeddedStub();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::vector<std::string> args(argv + 1, argv + argc);
    return folio::cli::runCli(args, stopRequested, folio::cli::embeddedStubBytes());
}
#endif
