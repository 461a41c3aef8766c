/*
 * Runs a stored body on a thread started through the C runtime, reserving the requested stack, and
 * records any exception in the trace instead of letting it escape. The start method joins first,
 * so each object runs at most one thread; join waits, then frees the handle.
 */
#include "viewer/worker_thread_win.h"

#include <process.h>

#include <exception>
#include <string>

#include "viewer/startup_trace_win.h"

namespace folio::viewer {

unsigned __stdcall WorkerThread::threadEntry(void* self) {
    auto* thread = static_cast<WorkerThread*>(self);
    try {
        thread->body_();
    } catch (const std::exception& e) {
        traceMark((std::string("thread: ended by an exception: ") + e.what()).c_str());
    } catch (...) {
        traceMark("thread: ended by an exception");
    }
    return 0;
}

bool WorkerThread::start(std::function<void()> body, SIZE_T stackBytes) {
    // The previous thread must finish before body_ is replaced, since it may still be running it.
    join();
    body_ = std::move(body);
    // The C runtime's own start, so that its per-thread state is made and freed with the thread.
    handle_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, static_cast<unsigned>(stackBytes), threadEntry, this,
                                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    return handle_ != nullptr;
}

void WorkerThread::join() {
    if (!handle_) return;
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
}

}  // namespace folio::viewer
