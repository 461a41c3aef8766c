#include "forms/application.h"

#include <ole2.h>

#include "forms/dpi.h"

namespace forms {

Application& application() {
    static Application instance;
    return instance;
}

Application::~Application() { shutdown(); }

void Application::initialize() {
    if (initialized_) return;
    enablePerMonitorDpiAwareness();
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES |
                ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_USEREX_CLASSES;
    InitCommonControlsEx(&icc);
    // The browse-for-folder dialog with its edit box needs OLE on this thread.
    oleInitialized_ = SUCCEEDED(OleInitialize(nullptr));
    initialized_ = true;
}

void Application::shutdown() {
    while (!forms_.empty()) {
        if (mainForm_ == forms_.back().get()) mainForm_ = nullptr;
        forms_.pop_back();
    }
    if (oleInitialized_) {
        OleUninitialize();
        oleInitialized_ = false;
    }
}

bool Application::dispatch(MSG& msg) {
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        exitCode_ = static_cast<int>(msg.wParam);
        return false;
    }
    // Keyboard navigation (Tab, arrows, Enter on the default button) inside our forms.
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root && dynamic_cast<Form*>(Control::fromHandle(root)) && IsDialogMessageW(root, &msg)) return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

void Application::processMessages() {
    MSG msg;
    // No yielding of the processor when the queue is empty: long loops pump between
    // pieces of work, and each yield would hand the processor to any other program.
    while (!terminated_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        if (!dispatch(msg)) break;
    }
}

bool Application::handleMessage() {
    if (terminated_) return false;
    MSG msg;
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) return false;
    if (got == 0) {
        terminated_ = true;
        exitCode_ = static_cast<int>(msg.wParam);
        return false;
    }
    return dispatch(msg);
}

void Application::terminate() { PostQuitMessage(0); }

int Application::run() {
    if (mainForm_) mainForm_->show();
    while (handleMessage()) {
    }
    return exitCode_;
}

}  // namespace forms
