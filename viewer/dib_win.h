#pragma once
// A top-down 32-bit DIB selected into a memory DC compatible with `screen`, for drawing a
// picture whose pixels are then read (snapshots) or handed to a layered window. Everything
// it made is released when it goes out of scope.
#include <windows.h>

class Dib32 {
public:
    Dib32(HDC screen, int width, int height) : width_(width), height_(height) {
        info_.bmiHeader.biSize = sizeof info_.bmiHeader;
        info_.bmiHeader.biWidth = width;
        info_.bmiHeader.biHeight = -height;  // top-down rows
        info_.bmiHeader.biPlanes = 1;
        info_.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateDIBSection(screen, &info_, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (dc_ && bitmap_ && bits_) old_ = SelectObject(dc_, bitmap_);
    }
    ~Dib32() {
        if (old_) SelectObject(dc_, old_);
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
    }
    Dib32(const Dib32&) = delete;
    Dib32& operator=(const Dib32&) = delete;

    explicit operator bool() const { return old_ != nullptr; }
    HDC dc() const { return dc_; }
    void* bits() const { return bits_; }
    const BITMAPINFOHEADER& header() const { return info_.bmiHeader; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    BITMAPINFO info_{};
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    void* bits_ = nullptr;
    HGDIOBJ old_ = nullptr;
};
