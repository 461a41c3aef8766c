// The document window's keys.
#include "viewer/document_window_impl_win.h"
#include "viewer/startup_trace_win.h"

#include <algorithm>

#include "platform/text.h"

namespace folio::viewer::window {

namespace {

// A control with the focus gets its keys: the edit fields (the page number, the find text)
// their caret and typing keys, the outline its selection keys. The document takes every key
// from the page area and the buttons, and from those controls only what they have no use for.
bool documentTakesKey(HWND target, WPARAM key) {
    wchar_t cls[32] = {};
    GetClassNameW(target, cls, 32);
    const bool edit = _wcsicmp(cls, L"Edit") == 0;
    const bool tree = _wcsicmp(cls, L"SysTreeView32") == 0;
    if (!edit && !tree) return true;
    switch (key) {
    case VK_F1:
    case VK_F5:
    case VK_F11: return true;
    case VK_PRIOR:
    case VK_NEXT: return edit;  // a one-line field has no pages to turn
    case VK_ESCAPE: return tree;  // (an edit field's Esc is its own)
    case VK_ADD:
    case VK_OEM_PLUS:
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
    case 'G':
    case 'I':
    case '5':
    case '6':
    case '7':
    case '8': return GetKeyState(VK_CONTROL) < 0;
    default: return false;
    }
}

}  // namespace

bool DocumentWindow::preTranslateKey(const MSG& msg) {
    // Alt+Left and Alt+Right (system keys, because of Alt), and a keyboard's Back and
    // Forward keys: wherever the focus is.
    if ((msg.message == WM_SYSKEYDOWN && (msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT)) ||
        (msg.message == WM_KEYDOWN && (msg.wParam == VK_BROWSER_BACK || msg.wParam == VK_BROWSER_FORWARD))) {
        goBack(msg.wParam == VK_RIGHT || msg.wParam == VK_BROWSER_FORWARD);
        return true;
    }
    if (msg.message == WM_KEYDOWN) {
        if (msg.hwnd == toolbar_->pageEdit() && msg.wParam == VK_RETURN) {
            wchar_t text[32] = {};
            GetWindowTextW(toolbar_->pageEdit(), text, 32);
            int page = parseNumber(narrow(text), 0);
            SetFocus(canvas_);
            if (page > 0) {
                jumping();  // a typed page number
                goToPage(page - 1);
            }
            updatePageDisplay();
            return true;
        }
        if (msg.hwnd == toolbar_->pageEdit() && msg.wParam == VK_ESCAPE) {
            SetFocus(canvas_);
            updatePageDisplay();
            return true;
        }
        if (documentTakesKey(msg.hwnd, msg.wParam) && handleKey(msg.wParam)) return true;
    }
    return false;
}

bool DocumentWindow::handleKey(WPARAM key) {
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    int h = clientHeight();
    int screenful = std::max(lineStep(), h - lineStep());
    if (presentationKey(key)) return true;
    // Ctrl+5 to Ctrl+8: continuous, single page, facing pages, book view.
    constexpr int kModeCommands[] = {kCmdContinuous, kCmdSinglePage, kCmdFacing, kCmdBook};
    if (ctrl && key >= '5' && key <= '8') {
        command(kModeCommands[key - '5']);
        return true;
    }
    switch (key) {
    case VK_SPACE: scrollDown(shift ? -screenful : screenful); return true;
    case VK_PRIOR: scrollDown(-screenful); return true;
    case VK_NEXT:
        traceMark("key: page down");
        scrollDown(screenful);
        return true;
    // Home and End, with or without Ctrl: the start of the first page, the end of the last.
    case VK_HOME:
        bringPage(0);
        scrollTo(ctrl ? 0 : scrollX_, 0);
        return true;
    case VK_END:
        bringPage(layout_.pageCount() - 1);
        scrollTo(ctrl ? 0 : scrollX_, layout_.totalHeight());
        return true;
    case VK_UP: scrollDown(-lineStep()); return true;
    case VK_DOWN: scrollDown(lineStep()); return true;
    case VK_LEFT: scrollTo(scrollX_ - lineStep(), scrollY_); return true;
    case VK_RIGHT: scrollTo(scrollX_ + lineStep(), scrollY_); return true;
    case VK_F1: command(kCmdAbout); return true;
    case VK_F11: toggleFullScreen(); return settings_.window.fullScreenAllowed;
    case VK_F5: togglePresentation(); return settings_.window.fullScreenAllowed;
    case VK_ESCAPE:
        if (fullScreen_.on()) {
            toggleFullScreen();
            return true;
        }
        return false;
    // Ctrl+Plus and Ctrl+Minus zoom; with Shift they turn the pages right and left.
    case VK_ADD:
    case VK_OEM_PLUS:
        if (ctrl) command(shift ? kCmdRotateRight : kCmdZoomIn);
        return ctrl;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        if (ctrl) command(shift ? kCmdRotateLeft : kCmdZoomOut);
        return ctrl;
    case 'I':
        if (ctrl) command(kCmdNight);
        return ctrl;
    case 'G':
        if (ctrl) command(kCmdGoToPage);
        return ctrl;
    case 'A':
        if (ctrl) command(kCmdSelectPage);
        return ctrl;
    case 'C':
        if (ctrl) command(kCmdCopy);
        return ctrl;
    }
    return false;
}

}  // namespace folio::viewer::window
