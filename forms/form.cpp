/*
 * Implements the top-level form: creates its window in the registered FolioForm class, sized from
 * 96-DPI design units to the DPI of the monitor it lands on, and keeps the font and registered
 * controls in step when WM_DPICHANGED arrives. close() routes by state: a modal form ends its
 * loop, the main form ends the application, any other form hides. ModalScope disables the thread's
 * other windows for the length of showModal or showModalWhile and restores them and the activation
 * afterwards. Controls add themselves to the form through the friend Control so a DPI change can
 * rescale each one.
 */
#include "forms/form.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/dpi.h"
#include "forms/menu.h"

namespace forms {

namespace {

// Loads the first icon group found and returns FALSE to stop the enumeration there; the shared
// icon is not destroyed by the program.
BOOL CALLBACK takeFirstIcon(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR param) {
    *reinterpret_cast<HICON*>(param) =
        static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    return FALSE;
}

// Found once per run; falls back to the stock application icon when the module has no icon group.
HICON programIcon() {
    // The first icon group of the program is its icon (the one the shell shows).
    static HICON icon = [] {
        HICON found = nullptr;
        EnumResourceNamesW(moduleInstance(), RT_GROUP_ICON, takeFirstIcon, reinterpret_cast<LONG_PTR>(&found));
        return found ? found : LoadIconW(nullptr, IDI_APPLICATION);
    }();
    return icon;
}

struct ThreadWindows {
    HWND self;
    std::vector<HWND>* list;
};

// Skips the form itself and windows already hidden or disabled, so those stay as they were when
// the scope ends; TRUE keeps the enumeration going.
BOOL CALLBACK collectEnabledWindow(HWND w, LPARAM param) {
    auto* c = reinterpret_cast<ThreadWindows*>(param);
    if (w != c->self && IsWindowVisible(w) && IsWindowEnabled(w)) c->list->push_back(w);
    return TRUE;
}

struct WindowStyles {
    DWORD style;
    DWORD exStyle;
};

// Every style carries a caption and clips children; minimise and maximise boxes appear only
// together with the system menu.
WindowStyles stylesFor(BorderStyle border, unsigned icons) {
    WindowStyles s{WS_CLIPCHILDREN | WS_CAPTION, WS_EX_CONTROLPARENT};
    switch (border) {
    case BorderStyle::FixedSingle:
        s.style |= WS_OVERLAPPED | WS_BORDER;
        break;
    case BorderStyle::Dialog:
        // A dialog frame carries no minimise or maximise box.
        s.style |= WS_POPUP | DS_MODALFRAME;
        s.exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        icons &= biSystemMenu;
        break;
    case BorderStyle::Sizeable:
        s.style |= WS_OVERLAPPED | WS_THICKFRAME;
        break;
    }
    if (icons & biSystemMenu) {
        s.style |= WS_SYSMENU;
        if (icons & biMinimize) s.style |= WS_MINIMIZEBOX;
        if (icons & biMaximize) s.style |= WS_MAXIMIZEBOX;
    }
    return s;
}

}  // namespace

// The application's main-form pointer is cleared first so it never refers to a destroyed form.
Form::~Form() {
    if (application().mainForm() == this) application().setMainForm(nullptr);
    // A derived form that did not call destroyHandle() must not get its handlers called
    // from here: its members are already gone.
    onActivate = nullptr;
    onClose = nullptr;
    onDestroy = nullptr;
    onShow = nullptr;
    destroyHandle();
}

void Form::destroyHandle() {
    if (hwnd()) DestroyWindow(hwnd());
}

void Form::create(const FormCreateArgs& args) {
    args_ = args;
    form_ = this;
    // The class is registered by name, so the first form's call does the work for every later one.
    registerOwnClass(L"FolioForm", CS_DBLCLKS, programIcon());
    // The system DPI sizes the window at creation; the monitor it ends up on is only known once
    // the window exists.
    dpi_ = systemDpi();
    font_.create(args.font, dpi_);
    WindowStyles s = stylesFor(args.border, args.borderIcons);
    HWND owner = args.owner;
    if (!owner && application().mainForm() && application().mainForm() != this)
        owner = application().mainForm()->hwnd();
    CreateParams p;
    p.className = L"FolioForm";
    p.text = args.caption;
    p.style = s.style;
    p.exStyle = s.exStyle;
    p.owner = owner;
    // Each side is at least 100 design pixels at creation; applyClientSize then sets the real
    // size, e.g. a width of 0 starts as 100 scaled.
    p.bounds = Rect{0, 0, scale(std::max(args.width, 100), dpi_), scale(std::max(args.height, 100), dpi_)};
    createWindow(p);
    if (!hwnd()) return;
    // On another monitor the font is made again for its DPI before the size is applied.
    int actual = dpiOfWindow(hwnd());
    if (actual != dpi_) {
        dpi_ = actual;
        font_.create(args.font, dpi_);
    }
    applyClientSize();
}

void Form::applyClientSize() {
    if (!hwnd()) return;
    DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd(), GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongW(hwnd(), GWL_EXSTYLE));
    int w, h;
    // Only clientWidth decides the mode; e.g. a client of 300×200 at 144 DPI becomes 450×300 plus
    // frame, caption and menu bar at that DPI.
    if (args_.clientWidth > 0) {
        RECT r = windowRectForClient(scale(args_.clientWidth, dpi_), scale(args_.clientHeight, dpi_), style, exStyle,
                                     GetMenu(hwnd()) != nullptr, dpi_);
        w = r.right - r.left;
        h = r.bottom - r.top;
    } else {
        w = scale(args_.width, dpi_);
        h = scale(args_.height, dpi_);
    }
    SetWindowPos(hwnd(), nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::setClientSize(int width, int height) {
    args_.clientWidth = width;
    args_.clientHeight = height;
    applyClientSize();
}

// Uses the work area of the window's monitor, or the whole primary screen if that cannot be read,
// and clamps the corner so a window larger than the area keeps its caption on screen; e.g. a
// 2000-wide window in a 1920 area gets x = -40, clamped to 0.
void Form::centre() {
    RECT wr;
    GetWindowRect(hwnd(), &wr);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    HMONITOR monitor = MonitorFromWindow(hwnd(), MONITOR_DEFAULTTOPRIMARY);
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (monitor && GetMonitorInfoW(monitor, &mi)) area = mi.rcWork;
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    SetWindowPos(hwnd(), nullptr, std::max<int>(x, area.left), std::max<int>(y, area.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::show() {
    if (!hwnd()) return;
    // onShow runs before centring, so a handler that resizes the form is centred at its new size.
    if (onShow) onShow();
    if (args_.centred) centre();
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
}

void Form::hide() {
    if (hwnd()) ShowWindow(hwnd(), SW_HIDE);
}

void Form::close() {
    // A modal form runs onClose once per modal showing, however often it is closed.
    if (modal_) {
        if (!closeNotified_) {
            closeNotified_ = true;
            if (onClose) onClose();
        }
        setModalResult(mrCancel);
        return;
    }
    // A non-modal form runs onClose on each close.
    if (onClose) onClose();
    hide();
    if (application().mainForm() == this) application().terminate();
}

void Form::setModalResult(int result) {
    modalResult_ = result;
    // Wake the modal loop if it waits for a message.
    if (modal_ && hwnd()) PostMessageW(hwnd(), WM_NULL, 0, 0);
}

// Every other window of this thread disabled while a form is modal, the owner included, as
// a modal dialog box does it; all as they were afterwards, and activation back where it was.
class Form::ModalScope {
public:
    // The active window is recorded before anything is disabled or shown, so it can get activation
    // back later.
    explicit ModalScope(Form& form) : form_(form), previouslyActive_(GetActiveWindow()) {
        ThreadWindows collect{form.hwnd(), &disabled_};
        EnumThreadWindows(GetCurrentThreadId(), collectEnabledWindow, reinterpret_cast<LPARAM>(&collect));
        for (HWND w : disabled_) EnableWindow(w, FALSE);
        form.modal_ = true;
        form.closeNotified_ = false;
        form.modalResult_ = mrNone;
        form.show();
    }
    ~ModalScope() {
        // A modal showing ended by setModalResult still runs onClose once, here.
        if (!form_.closeNotified_) {
            form_.closeNotified_ = true;
            if (form_.onClose) form_.onClose();
        }
        // Enable the others before hiding, so that activation passes back to them.
        for (HWND w : disabled_)
            if (IsWindow(w)) EnableWindow(w, TRUE);
        form_.hide();
        // Activation goes back only to a window that still exists and is not this form.
        if (previouslyActive_ && IsWindow(previouslyActive_) && previouslyActive_ != form_.hwnd())
            SetActiveWindow(previouslyActive_);
        form_.modal_ = false;
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    Form& form_;
    HWND previouslyActive_;
    std::vector<HWND> disabled_;
};

int Form::showModal() {
    // A form without a window, or one already modal, returns at once instead of starting a second
    // loop.
    if (!hwnd() || modal_) return mrCancel;
    ModalScope scope(*this);
    Application& app = application();
    while (modalResult_ == mrNone) {
        // A destroyed window or a terminating application ends the loop as a cancel.
        if (!hwnd() || app.terminated()) {
            modalResult_ = mrCancel;
            break;
        }
        app.handleMessage();
    }
    return modalResult_;
}

int Form::showModalWhile(const std::function<void()>& work) {
    if (!hwnd() || modal_) return mrCancel;
    ModalScope scope(*this);
    // The work runs to its end before the scope restores the other windows and hides the form.
    work();
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return modalResult_;
}

void Form::setMenu(MainMenu* menu) {
    menu_ = menu;
    if (hwnd()) {
        SetMenu(hwnd(), menu ? menu->handle() : nullptr);
        // A menu bar changes the frame around a fixed client area, so the size is worked out
        // again.
        applyClientSize();
    }
}

void Form::registerControl(Control* control) {
    // A control registered twice stays listed once.
    if (std::find(controls_.begin(), controls_.end(), control) == controls_.end()) controls_.push_back(control);
}

void Form::unregisterControl(Control* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void Form::changeDpi(int dpi, const RECT* suggested) {
    dpi_ = dpi;
    font_.create(args_.font, dpi_);
    if (suggested)
        SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Parents were created before their children, so each child is placed inside a parent
    // that already has its new size.
    for (Control* c : std::vector<Control*>(controls_)) c->applyDpi();
    InvalidateRect(hwnd(), nullptr, TRUE);
}

LRESULT Form::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE && onActivate) onActivate();
        break;
    case WM_CLOSE:
        // Returns without the default handling, which would destroy the window; close() decides
        // what closing means.
        close();
        return 0;
    case WM_DESTROY:
        // The menu belongs to its MainMenu object, not to the window.
        if (menu_) SetMenu(hwnd(), nullptr);
        if (onDestroy) onDestroy();
        break;
    case WM_COMMAND:
        // A menu command has no control handle and a zero notification code; commands the menu
        // does not dispatch fall to the default handling.
        if (lp == 0 && HIWORD(wp) == 0 && menu_ && menu_->dispatch(LOWORD(wp))) return 0;
        break;
    case DM_GETDEFID:
        // Tells the dialog manager which button Enter presses; 0 when there is no enabled default
        // button.
        if (defaultButton_ && defaultButton_->hwnd() && defaultButton_->enabled())
            return MAKELRESULT(GetDlgCtrlID(defaultButton_->hwnd()), DC_HASDEFID);
        return 0;
    case 0x02E0: {  // WM_DPICHANGED
        // The high word of wParam holds the new vertical DPI, and lParam points to the window
        // rectangle Windows suggests for it.
        changeDpi(HIWORD(wp), reinterpret_cast<RECT*>(lp));
        return 0;
    }
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}

}  // namespace forms
