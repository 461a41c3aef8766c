/*
 * Links each Control object to its window and routes the window's messages to it. createWindow
 * attaches the object in one of two ways. Common-control classes get a window subclass that
 * carries the object pointer. The forms' own classes receive the pointer as a creation parameter
 * and store it in GWLP_USERDATA during WM_NCCREATE. Both ways also record the object in a window
 * property, which fromHandle reads. dispatch first hands a child's notifications back to the
 * child's object through reflect, then handles WM_NCDESTROY, then passes everything else to the
 * virtual windowProc. The other methods keep the 96-DPI bounds, fonts and tooltips in step with
 * the window.
 */
#include "forms/control.h"

#include "forms/dpi.h"
#include "forms/form.h"

namespace forms {

namespace {
const wchar_t kObjectProp[] = L"Folio.Control";
const UINT_PTR kSubclassId = 0xF011;
UINT nextControlId = 100;
}  // namespace

// A control with no window, because it was never created or already went through WM_NCDESTROY, has
// nothing to undo.
Control::~Control() {
    if (!hwnd_) return;
    // The form's own object is skipped here, since its form_ points to itself.
    if (form_ && form_ != this) form_->unregisterControl(this);
    // Unhook first: the window's last messages must not reach an object being destroyed.
    detach();
    hwnd_.reset();
}

void Control::detach() {
    HWND h = hwnd_.get();
    if (!h) return;
    // Which hook to remove follows how the object was attached: a subclass for common controls,
    // the user-data slot for own classes.
    if (subclassed_) RemoveWindowSubclass(h, &Control::subclassProc, kSubclassId);
    else SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    // Once the property is gone, fromHandle returns null, so reflected notifications no longer
    // reach this object.
    RemovePropW(h, kObjectProp);
    subclassed_ = false;
}

Control* Control::fromHandle(HWND hwnd) {
    return hwnd ? static_cast<Control*>(GetPropW(hwnd, kObjectProp)) : nullptr;
}

int Control::dpi() const {
    // Child controls take their form's DPI, so every control on a form scales alike. A form
    // itself, or a control without a form, asks its own window, or the system before its window
    // exists.
    if (form_ && form_ != this) return form_->dpi();
    return hwnd_ ? dpiOfWindow(hwnd_.get()) : systemDpi();
}

void Control::registerOwnClass(const wchar_t* name, UINT classStyle, HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // The class is registered once per process; a later call with the same name finds it and
    // returns.
    if (GetClassInfoExW(moduleInstance(), name, &wc)) return;
    wc.cbSize = sizeof wc;
    wc.style = classStyle;
    wc.lpfnWndProc = &Control::ownClassProc;
    wc.hInstance = moduleInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // COLOR_BTNFACE + 1 is the Win32 way of naming a system colour as a class background brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    RegisterClassExW(&wc);
}

void Control::createWindow(const CreateParams& p) {
    parent_ = p.parent;
    bounds_ = p.bounds;
    // Children inherit the parent's form pointer before anything below reads dpi().
    if (parent_) form_ = parent_->form_;
    // Only these two class names are passed the object as a creation parameter; every other class
    // is treated as a common control and subclassed.
    bool ownClass = wcscmp(p.className, L"FolioForm") == 0 || wcscmp(p.className, L"FolioPanel") == 0;
    DWORD style = p.style;
    HMENU idOrMenu = p.menu;
    HWND parentHwnd = p.owner;
    RECT r{p.bounds.left, p.bounds.top, p.bounds.left + p.bounds.width, p.bounds.top + p.bounds.height};
    if (parent_) {
        style |= WS_CHILD;
        parentHwnd = parent_->hwnd();
        // A child's menu argument is its control ID. Each child takes the next number from the
        // counter, so no two children created here share one.
        idOrMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nextControlId++));
        // The bounds are converted to physical pixels at the form's DPI, or taken from a
        // container's managed rectangle.
        r = physicalBounds();
    }
    HWND h = CreateWindowExW(p.exStyle, p.className, wide(p.text).c_str(), style, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, parentHwnd, idOrMenu, moduleInstance(),
                             ownClass ? this : nullptr);
    // If creation fails, the object stays without a window and created() reports false.
    if (!h) return;
    if (!ownClass) {
        hwnd_.reset(h);
        // The property is set before subclassing, because fromHandle is how a parent finds this
        // object for reflected notifications.
        SetPropW(h, kObjectProp, this);
        subclassed_ = SetWindowSubclass(h, &Control::subclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    }
    // Own classes took their handle in WM_NCCREATE.
    if (form_ && form_ != this) {
        // Registration and the font come after the handle is known, so they work for both kinds of
        // class.
        form_->registerControl(this);
        setFontOnWindow();
    }
}

LRESULT CALLBACK Control::ownClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Before WM_NCCREATE the user-data slot is still zero, so any earlier message goes to
    // DefWindowProcW.
    Control* self = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        self = static_cast<Control*>(cs->lpCreateParams);
        if (self) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            SetPropW(hwnd, kObjectProp, self);
            // The handle is taken here rather than after CreateWindowExW returns, so WM_CREATE and
            // the other messages sent during creation can already use hwnd().
            self->hwnd_.reset(hwnd);
        }
    }
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->dispatch(msg, wp, lp);
}

LRESULT CALLBACK Control::subclassProc(HWND, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    // data is the object pointer that createWindow gave to SetWindowSubclass.
    return reinterpret_cast<Control*>(data)->dispatch(msg, wp, lp);
}

LRESULT Control::dispatch(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    // Reflection comes first, so a child's notification reaches the child even when the parent's
    // windowProc would handle the same message.
    if (reflect(msg, wp, lp, result)) return result;
    if (msg == WM_NCDESTROY) {
        // The window is going away with its parent: forget the handle so the destructor
        // does not destroy it a second time.
        LRESULT r = defaultProc(msg, wp, lp);
        if (form_ && form_ != this) form_->unregisterControl(this);
        detach();
        (void)hwnd_.release();
        // The tooltip belongs to the form; it may already be gone with it.
        if (tooltip_ && IsWindow(tooltip_.get())) tooltip_.reset();
        else (void)tooltip_.release();
        return r;
    }
    return windowProc(msg, wp, lp);
}

bool Control::reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    Control* child = nullptr;
    switch (msg) {
    case WM_COMMAND:
        // An lParam of 0 is a menu or accelerator command, not a control's notification.
        if (lp == 0) return false;
        child = fromHandle(reinterpret_cast<HWND>(lp));
        // The notification code is the high word of wParam. The check child != this stops a window
        // from reflecting its own notifications to itself.
        if (child && child != this && child->onCommand(HIWORD(wp))) {
            result = 0;
            return true;
        }
        return false;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lp);
        child = fromHandle(header->hwndFrom);
        return child && child != this && child->onNotify(header, result);
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        child = fromHandle(reinterpret_cast<HWND>(lp));
        if (!child || child == this) return false;
        HBRUSH brush = child->onCtlColor(reinterpret_cast<HDC>(wp), msg);
        if (!brush) return false;
        result = reinterpret_cast<LRESULT>(brush);
        return true;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        // Owner-drawn menus have no control window to hand the message back to.
        if (item->CtlType == ODT_MENU) return false;
        child = fromHandle(item->hwndItem);
        if (child && child != this && child->onDrawItem(item)) {
            // TRUE tells the system the item was drawn.
            result = TRUE;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

LRESULT Control::windowProc(UINT msg, WPARAM wp, LPARAM lp) { return defaultProc(msg, wp, lp); }

LRESULT Control::defaultProc(UINT msg, WPARAM wp, LPARAM lp) {
    // A subclassed window must pass messages on through DefSubclassProc, so the original class
    // procedure still handles them; own classes go straight to DefWindowProcW.
    if (subclassed_) return DefSubclassProc(hwnd_.get(), msg, wp, lp);
    return DefWindowProcW(hwnd_.get(), msg, wp, lp);
}

void Control::setText(std::string_view text) {
    if (hwnd_) SetWindowTextW(hwnd_.get(), wide(text).c_str());
}

std::string Control::text() const {
    if (!hwnd_) return {};
    int n = GetWindowTextLengthW(hwnd_.get());
    // One extra character holds the terminator; the count that GetWindowTextW returns excludes it
    // and is used to trim the buffer.
    std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
    int got = GetWindowTextW(hwnd_.get(), buffer.data(), n + 1);
    buffer.resize(static_cast<size_t>(got > 0 ? got : 0));
    return utf8(buffer);
}

void Control::setEnabled(bool enabled) {
    if (hwnd_) EnableWindow(hwnd_.get(), enabled);
}
bool Control::enabled() const { return hwnd_ && IsWindowEnabled(hwnd_.get()); }

void Control::setVisible(bool visible) {
    if (hwnd_) ShowWindow(hwnd_.get(), visible ? SW_SHOW : SW_HIDE);
}
// This reads the window's own style bit rather than calling IsWindowVisible, so a control hidden
// only because its parent is hidden still counts as visible.
bool Control::visible() const { return hwnd_ && (GetWindowLongW(hwnd_.get(), GWL_STYLE) & WS_VISIBLE); }

void Control::setFocus() {
    if (hwnd_) SetFocus(hwnd_.get());
}

void Control::setBounds(const Rect& bounds) {
    // The 96-DPI bounds are stored even without a window, so createWindow and applyDpi can use
    // them later.
    bounds_ = bounds;
    if (!hwnd_) return;
    RECT r = physicalBounds();
    SetWindowPos(hwnd_.get(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::setWidth(int width) {
    Rect b = bounds_;
    b.width = width;
    setBounds(b);
}

RECT Control::physicalBounds() const {
    if (parent_) {
        RECT managed;
        // A container that places this child itself overrides the stored bounds.
        if (parent_->managedChildRect(this, managed)) return managed;
    }
    int d = dpi();
    // The right and bottom edges are scaled from left+width and top+height rather than by scaling
    // the size, so controls whose design edges meet still meet after rounding.
    return RECT{scale(bounds_.left, d), scale(bounds_.top, d), scale(bounds_.left + bounds_.width, d),
                scale(bounds_.top + bounds_.height, d)};
}

void Control::applyDpi() {
    // Top-level windows are skipped; only children are repositioned here.
    if (!hwnd_ || !parent_) return;
    // A font of the control's own is rebuilt at the new DPI from its kept description; otherwise
    // setFontOnWindow applies the form's font.
    if (ownFontDesc_) ownFont_.create(*ownFontDesc_, dpi());
    RECT r = physicalBounds();
    SetWindowPos(hwnd_.get(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    setFontOnWindow();
}

HFONT Control::effectiveFont() const {
    if (ownFont_) return ownFont_.get();
    return form_ ? form_->fontHandle() : nullptr;
}

void Control::setFontOnWindow() {
    if (HFONT f = effectiveFont(); f && hwnd_) SendMessageW(hwnd_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
}

void Control::setFont(const FontDesc& desc) {
    // The description is kept so applyDpi can rebuild the font at another DPI.
    ownFontDesc_ = std::make_unique<FontDesc>(desc);
    ownFont_.create(desc, dpi());
    setFontOnWindow();
}

void Control::setHint(std::string_view hint) {
    if (!hwnd_) return;
    hintText_ = wide(hint);
    // Each control has one tooltip, created with the first hint; later calls only change its text.
    if (!tooltip_) {
        tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                       form_ ? form_->hwnd() : hwnd_.get(), nullptr, moduleInstance(), nullptr));
        if (!tooltip_) return;
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        // TTF_IDISHWND makes uId the control's handle, so the tool covers the whole control;
        // TTF_SUBCLASS lets the tooltip watch the control's mouse messages itself.
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = GetParent(hwnd_.get());
        info.uId = reinterpret_cast<UINT_PTR>(hwnd_.get());
        // lpszText points into hintText_, a member that lives as long as the control.
        info.lpszText = hintText_.data();
        SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        return;
    }
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    // The tool is found by the same hwnd and uId pair used when it was added.
    info.hwnd = GetParent(hwnd_.get());
    info.uId = reinterpret_cast<UINT_PTR>(hwnd_.get());
    info.lpszText = hintText_.data();
    SendMessageW(tooltip_.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace forms
