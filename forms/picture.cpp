/*
 * Loads pictures through GDI+, from a file or from bytes in memory, and draws them into a DC at
 * any size. PictureBox holds one Picture and paints it on every WM_PAINT. It fills the background
 * first, then draws the picture at pictureRect: either at natural size in the top-left corner, or
 * shrunk with fitWithin and centred. Setting a picture may resize the control, and a press and
 * release of the left button inside it raises onClick.
 */
#include "forms/picture.h"

// GDI+ expects min and max from <windows.h>, which the form layer switches off.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "forms/dpi.h"
#include "forms/picture_fit.h"
#include "platform/gdiplus_session_win.h"

namespace forms {

// The stream stays with the image: GDI+ reads from it for as long as the image lives.
struct Picture::Data {
    folio::GdiplusPicture loaded;
};

Picture::Picture() = default;
Picture::~Picture() = default;
Picture::Picture(Picture&& other) noexcept = default;
Picture& Picture::operator=(Picture&& other) noexcept = default;

Picture Picture::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty picture, as a failed decode does.
    if (!in) return Picture();
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromBytes(bytes.data(), bytes.size());
}

Picture Picture::fromBytes(const void* bytes, std::size_t count) {
    Picture picture;
    folio::GdiplusPicture loaded = folio::loadGdiplusPicture(bytes, count);
    // data_ stays null, so the returned picture reports empty() and draws nothing.
    if (!loaded) return picture;
    picture.data_ = std::make_unique<Data>(Data{std::move(loaded)});
    return picture;
}

bool Picture::empty() const { return !data_; }
// Empty pictures report 0, which pictureRect and draw rely on.
int Picture::width() const { return data_ ? static_cast<int>(data_->loaded.image->GetWidth()) : 0; }
int Picture::height() const { return data_ ? static_cast<int>(data_->loaded.image->GetHeight()) : 0; }
Gdiplus::Image* Picture::image() const { return data_ ? data_->loaded.image.get() : nullptr; }

void Picture::draw(HDC dc, const RECT& target) const {
    if (!data_) return;
    Gdiplus::Graphics graphics(dc);
    // Drawn at exactly its own size (a 100x50 picture into a 100x50 rect), nearest neighbour
    // copies pixels one to one without blur; any other size is resampled bicubically.
    const bool natural = target.right - target.left == width() && target.bottom - target.top == height();
    graphics.SetInterpolationMode(natural ? Gdiplus::InterpolationModeNearestNeighbor
                                          : Gdiplus::InterpolationModeHighQualityBicubic);
    // Half-pixel offset puts pixel centres where GDI expects them, avoiding a half-pixel shift at
    // the edges.
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.DrawImage(data_->loaded.image.get(), static_cast<INT>(target.left), static_cast<INT>(target.top),
                       static_cast<INT>(target.right - target.left), static_cast<INT>(target.bottom - target.top));
}

// ---------------------------------------------------------------- PictureBox

void PictureBox::create(Control& parent, const PictureBoxCreateArgs& args) {
    autoSize_ = args.autoSize;
    proportional_ = args.proportional;
    handCursor_ = args.handCursor;
    registerOwnClass(L"FolioPanel", 0, nullptr);
    CreateParams p;
    p.parent = &parent;
    p.className = L"FolioPanel";
    p.style = (args.visible ? WS_VISIBLE : 0);
    p.bounds = args.bounds;
    createWindow(p);
}

bool PictureBox::loadFromFile(const std::filesystem::path& file) {
    Picture loaded = Picture::load(file);
    // Returning before setPicture keeps the current picture when the new one fails to load.
    if (loaded.empty()) return false;
    setPicture(std::move(loaded));
    return true;
}

void PictureBox::setPicture(Picture picture) {
    picture_ = std::move(picture);
    // Resized before invalidating, so the repaint already uses the new size.
    if (autoSize_) fitToPicture();
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void PictureBox::setBackground(COLORREF color) {
    background_ = color;
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void PictureBox::fitToPicture() {
    if (picture_.empty()) return;
    // The picture's own pixels, whatever the DPI: a splash picture is shown as it was made.
    Rect b = bounds();
    // bounds_ keeps the size run back through unscale for the current DPI, while SetWindowPos
    // below gives the window exactly the picture's pixel count.
    b.width = unscale(picture_.width(), dpi());
    b.height = unscale(picture_.height(), dpi());
    bounds_ = b;
    // Without a window yet, only bounds_ changes; createWindow later uses it.
    if (hwnd()) SetWindowPos(hwnd(), nullptr, 0, 0, picture_.width(), picture_.height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT PictureBox::pictureRect() const {
    RECT r{0, 0, 0, 0};
    if (picture_.empty()) return r;
    RECT client;
    GetClientRect(hwnd(), &client);
    PictureSize size{picture_.width(), picture_.height()};
    // Example: client 200x100, picture 400x100. Since 400*100 >= 100*200, the width becomes 200
    // and the height 100*200/400 = 50; centring gives left 0 and top 25, so the rect is
    // 0,25,200,75.
    if (proportional_) {
        size = fitWithin(size, {client.right, client.bottom});
        // Centred in the box.
        r.left = (client.right - size.width) / 2;
        r.top = (client.bottom - size.height) / 2;
    }
    // Without proportional fitting, the picture keeps its size from the top-left corner and is
    // clipped by the client area.
    r.right = r.left + size.width;
    r.bottom = r.top + size.height;
    return r;
}

void PictureBox::paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd(), &client);
    // CLR_NONE skips filling; CLR_INVALID uses the shared system button-face brush; any other
    // colour gets a brush made for this paint and released by BrushHandle.
    if (background_ != CLR_NONE) {
        if (background_ == CLR_INVALID) {
            FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        } else {
            BrushHandle brush(CreateSolidBrush(background_));
            FillRect(dc, &client, brush.get());
        }
    }
    picture_.draw(dc, pictureRect());
}

LRESULT PictureBox::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return TRUE;  // painted with the picture, without flicker
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd(), &ps);
        paint(dc);
        EndPaint(hwnd(), &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        // For WM_PRINTCLIENT, wp carries the target DC, so the same painting goes into it without
        // BeginPaint.
        paint(reinterpret_cast<HDC>(wp));
        return 0;
    case WM_SETCURSOR:
        if (handCursor_) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        // Without the hand cursor, Control::windowProc gives the default cursor handling.
        break;
    case WM_LBUTTONDOWN:
        pressed_ = true;
        // Capture makes the button-up arrive here even when it is released outside the control.
        SetCapture(hwnd());
        return 0;
    case WM_LBUTTONUP: {
        const bool wasPressed = pressed_;
        pressed_ = false;
        if (GetCapture() == hwnd()) ReleaseCapture();
        // Cast through short so that positions left of or above the window, reported while
        // captured, stay negative.
        POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        RECT client;
        GetClientRect(hwnd(), &client);
        // A click needs both the press here and the release inside the client area; dragging out
        // and letting go cancels it.
        if (wasPressed && PtInRect(&client, at) && onClick) onClick();
        return 0;
    }
    default:
        break;
    }
    return Control::windowProc(msg, wp, lp);
}

}  // namespace forms
