/*
 * Appends start-up timing marks to the file named by FOLIOVIEWER_TRACE. One Trace, made on first
 * use, opens the file and ties the performance counter to the process age at that moment, so each
 * mark's time is that age plus the counter's advance. Marks from any thread are written under its
 * mutex and flushed at once.
 */
#include "viewer/startup_trace_win.h"

#include <windows.h>

#include <cstdio>
#include <mutex>

namespace folio::viewer {

namespace {

struct Trace {
    std::mutex mutex;
    std::FILE* file = nullptr;
    LARGE_INTEGER frequency{}, start{};
    double startAge = 0;  // process age at `start`

    Trace() {
        wchar_t path[MAX_PATH] = {};
        // Without the variable, or when the file cannot be opened, file stays null and every mark
        // returns at once.
        if (!GetEnvironmentVariableW(L"FOLIOVIEWER_TRACE", path, MAX_PATH)) return;
        file = _wfopen(path, L"a");
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        startAge = processAgeMs();
    }
    ~Trace() {
        if (file) std::fclose(file);
    }
};

Trace& trace() {
    static Trace t;
    return t;
}

}  // namespace

double processAgeMs() {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    GetSystemTimeAsFileTime(&now);
    auto v = [](FILETIME t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // FILETIME counts 100 ns units, so dividing by 10,000 gives milliseconds: 25,000,000 units are
    // 2500 ms.
    return (static_cast<double>(v(now)) - static_cast<double>(v(created))) / 1e4;
}

bool tracing() { return trace().file != nullptr; }

void traceMark(const char* what) {
    Trace& t = trace();
    if (!t.file) return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    double ms = t.startAge + double(now.QuadPart - t.start.QuadPart) * 1000.0 / double(t.frequency.QuadPart);
    std::lock_guard lock(t.mutex);
    // The columns are milliseconds since creation, thread id, GetTickCount in seconds, and the
    // mark's words.
    std::fprintf(t.file, "%8.2f %5lu %10.3f %s\n", ms, GetCurrentThreadId(), GetTickCount() / 1000.0, what);
    std::fflush(t.file);
}

}  // namespace folio::viewer
