#pragma once
// The base of every window the forms create. A control owns its HWND; the Win32 messages
// a child sends to its parent (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM) are handed
// back to the child's own object, so each control class handles its own notifications
// whatever container it sits in.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "forms/font.h"
#include "forms/win.h"
#include "platform/handles.h"

namespace forms {

class Form;

// Position and size in 96-DPI pixels, relative to the parent's client area.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class Control {
public:
    Control() = default;
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND hwnd() const { return hwnd_.get(); }
    bool created() const { return hwnd_ != nullptr; }
    Control* parent() const { return parent_; }
    Form* form() const { return form_; }
    int dpi() const;

    void setText(std::string_view text);
    std::string text() const;
    void setEnabled(bool enabled);
    bool enabled() const;
    void setVisible(bool visible);
    bool visible() const;
    void setFocus();
    // Geometry in 96-DPI pixels.
    void setBounds(const Rect& bounds);
    const Rect& bounds() const { return bounds_; }
    void setWidth(int width);
    // A tooltip shown when the mouse rests on the control.
    void setHint(std::string_view hint);
    // A font of the control's own instead of the form's.
    void setFont(const FontDesc& desc);

    // The object that owns a window created by the forms, or null.
    static Control* fromHandle(HWND hwnd);

protected:
    struct CreateParams {
        Control* parent = nullptr;     // null for a top-level window
        const wchar_t* className = nullptr;
        std::string text;
        DWORD style = 0;
        DWORD exStyle = 0;
        Rect bounds;
        HWND owner = nullptr;          // top-level windows only
        HMENU menu = nullptr;
    };
    // Creates the window. Common-control classes are subclassed; the forms' own classes
    // ("FolioForm", "FolioPanel") call the object directly.
    void createWindow(const CreateParams& params);

    // Every message of the control's own window. The default passes it on.
    virtual LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT defaultProc(UINT msg, WPARAM wp, LPARAM lp);

    // Notifications the control sent to its parent, handed back to it. Return true when handled.
    virtual bool onCommand(WORD code) { (void)code; return false; }
    virtual bool onNotify(NMHDR* header, LRESULT& result) { (void)header; (void)result; return false; }
    // A brush for WM_CTLCOLOR*; null lets the parent's default decide.
    virtual HBRUSH onCtlColor(HDC dc, UINT msg) { (void)dc; (void)msg; return nullptr; }
    virtual bool onDrawItem(DRAWITEMSTRUCT* item) { (void)item; return false; }

    // Puts the control where its 96-DPI bounds say at the current DPI and gives it its font.
    virtual void applyDpi();
    // Physical rectangle for the control; containers that lay out their children override it.
    virtual RECT physicalBounds() const;
    // Containers that place their children themselves (the pages of a page control) say where.
    virtual bool managedChildRect(const Control* child, RECT& rect) const { (void)child; (void)rect; return false; }
    HFONT effectiveFont() const;
    void setFontOnWindow();

    static LRESULT CALLBACK ownClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static void registerOwnClass(const wchar_t* name, UINT classStyle, HICON icon);

    Control* parent_ = nullptr;
    Form* form_ = nullptr;
    Rect bounds_;

private:
    friend class Form;
    static LRESULT CALLBACK subclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data);
    LRESULT dispatch(UINT msg, WPARAM wp, LPARAM lp);
    bool reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    void detach();

    WindowHandle hwnd_;
    bool subclassed_ = false;
    std::unique_ptr<FontDesc> ownFontDesc_;
    Font ownFont_;
    WindowHandle tooltip_;
    std::wstring hintText_;
};

}  // namespace forms
