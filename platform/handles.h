#pragma once
// RAII owners for Win32 handles, GDI objects and COM pointers: each is released exactly
// once, by the object that acquired it. The Windows part of platform/, shared by the form
// layer and the viewer stub.
#include <windows.h>
#include <unknwn.h>

#include <memory>
#include <type_traits>

namespace folio::win {

namespace detail {
struct WindowDeleter { void operator()(HWND h) const { if (h) DestroyWindow(h); } };
struct GdiDeleter { void operator()(HGDIOBJ h) const { if (h) DeleteObject(h); } };
struct IconDeleter { void operator()(HICON h) const { if (h) DestroyIcon(h); } };
struct MenuDeleter { void operator()(HMENU h) const { if (h) DestroyMenu(h); } };
struct RegistryKeyDeleter { void operator()(HKEY h) const { if (h) RegCloseKey(h); } };
}  // namespace detail

using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, detail::WindowDeleter>;
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, detail::IconDeleter>;
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, detail::MenuDeleter>;
// An open registry key (RegOpenKeyEx, RegCreateKeyEx), closed with RegCloseKey.
using RegistryKeyHandle = std::unique_ptr<std::remove_pointer_t<HKEY>, detail::RegistryKeyDeleter>;

// GDI objects of one kind (HFONT, HBRUSH, HBITMAP, HPEN).
template <class H>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(H handle) : handle_(handle) {}
    GdiObject(GdiObject&& other) noexcept : handle_(other.release()) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    ~GdiObject() { reset(); }

    H get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    H release() { H h = handle_; handle_ = nullptr; return h; }
    void reset(H handle = nullptr) {
        if (handle_ && handle_ != handle) DeleteObject(handle_);
        handle_ = handle;
    }

private:
    H handle_ = nullptr;
};

using FontHandle = GdiObject<HFONT>;
using BrushHandle = GdiObject<HBRUSH>;
using BitmapHandle = GdiObject<HBITMAP>;
using PenHandle = GdiObject<HPEN>;

// A device context obtained with GetDC, given back with ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() { if (dc_) ReleaseDC(hwnd_, dc_); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// A memory device context with one object selected into it for its lifetime.
class MemoryDC {
public:
    explicit MemoryDC(HDC compatible) : dc_(CreateCompatibleDC(compatible)) {}
    ~MemoryDC() {
        if (old_) SelectObject(dc_, old_);
        if (dc_) DeleteDC(dc_);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC get() const { return dc_; }
    void select(HGDIOBJ object) {
        HGDIOBJ previous = SelectObject(dc_, object);
        if (!old_) old_ = previous;
    }

private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// Selects a GDI object into a DC for one scope; the object the DC held before is back
// when the scope ends, whatever was selected meanwhile.
class SelectScope {
public:
    SelectScope(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~SelectScope() { SelectObject(dc_, old_); }
    SelectScope(const SelectScope&) = delete;
    SelectScope& operator=(const SelectScope&) = delete;
    // Another object of the same kind for the rest of the scope.
    void select(HGDIOBJ object) { SelectObject(dc_, object); }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// The device context of one WM_PAINT: BeginPaint on construction, EndPaint when it goes.
class PaintDC {
public:
    explicit PaintDC(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &paint_)) {}
    ~PaintDC() { EndPaint(hwnd_, &paint_); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// A top-down 32-bit DIB section selected into a memory DC compatible with `screen`, for
// drawing a picture whose pixels are then read or handed to a layered window. False when
// any part of it could not be made.
class DibSection {
public:
    DibSection(HDC screen, int width, int height) : width_(width), height_(height), dc_(screen) {
        info_.bmiHeader.biSize = sizeof info_.bmiHeader;
        info_.bmiHeader.biWidth = width;
        info_.bmiHeader.biHeight = -height;  // top-down rows
        info_.bmiHeader.biPlanes = 1;
        info_.bmiHeader.biBitCount = 32;
        bitmap_.reset(CreateDIBSection(screen, &info_, DIB_RGB_COLORS, &bits_, nullptr, 0));
        if (dc_.get() && bitmap_ && bits_) {
            dc_.select(bitmap_.get());
            selected_ = true;
        }
    }
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    explicit operator bool() const { return selected_; }
    HDC dc() const { return dc_.get(); }
    void* bits() const { return bits_; }
    const BITMAPINFOHEADER& header() const { return info_.bmiHeader; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    BITMAPINFO info_{};
    void* bits_ = nullptr;  // the bitmap's pixels, owned by the bitmap
    bool selected_ = false;
    BitmapHandle bitmap_;  // declared before the DC: the DC lets go of it first
    MemoryDC dc_;
};

// A COM interface pointer owned by one reference: Release()d once, when the owner goes.
struct ComRelease {
    void operator()(IUnknown* object) const { if (object) object->Release(); }
};
template <class I>
using ComPtr = std::unique_ptr<I, ComRelease>;

}  // namespace folio::win
