#pragma once
// A thread that calls into MuPDF, with a stack sized for MuPDF's recursion. MuPDF walks
// page trees, nested objects and resources recursively, and a thread with the default 2 MB
// stack ends the whole process on a deep enough document ("Unhandled stack overflow": no
// handler can recover from it). Only address space is reserved; pages are committed as the
// stack grows.
#include <windows.h>

#include <functional>

namespace folio::viewer {

class WorkerThread {
public:
    // 64 MiB: many times what MuPDF's deepest recursion on the documents we measured needs
    // (about 70 bytes a level), at no cost in memory; the process is large-address-aware.
    static constexpr SIZE_T kStackBytes = 64u << 20;

    WorkerThread() = default;
    ~WorkerThread() { join(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `body` on a new thread; any exception it lets out ends in this thread's entry
    // (recorded in the trace), never in std::terminate. False when no thread could start.
    bool start(std::function<void()> body, SIZE_T stackBytes = kStackBytes);
    bool joinable() const { return handle_ != nullptr; }
    void join();

private:
    static unsigned __stdcall threadEntry(void* self);

    HANDLE handle_ = nullptr;
    std::function<void()> body_;
};

}  // namespace folio::viewer
