/*
 * A draggable strip at the right edge of the outline panel that sets the panel's width. The width
 * is kept in 96-DPI pixels in wanted96_, seeded from the registry, and turned into device pixels
 * by panelWidth for the room and DPI of the latest layout. Mouse messages reach the object through
 * the window's user data; each drag move recomputes wanted96_ and calls `resized`. The registry is
 * written once when a drag ends.
 */
#include "viewer/outline_splitter_win.h"

#include <windowsx.h>

#include <string>

#include "platform/product.h"
#include "platform/registry_key_win.h"
#include "platform/text_rules.h"
#include "viewer/ui_scale.h"
#include "viewer/window_class_win.h"

namespace folio::viewer {

namespace {

constexpr const wchar_t* kSplitterClass = L"FolioViewerSplitter";
constexpr const char* kWidthValue = "OutlineWidth";

// The width kept from an earlier run; the default when there is none or it is no width.
int rememberedWidth() {
    RegistryKey key = RegistryKey::openForReading(HKEY_CURRENT_USER, product::kViewerKey);
    if (!key) return kOutlineDefaultWidth;
    RegistryKey::Value value = key.read(kWidthValue);
    std::optional<int> width = value.found == RegistryKey::Found::Text ? readWholeNumber(value.text) : std::nullopt;
    // Anything but a whole number from 1 to 100000 (a "0", a "-5", a word) falls back to the
    // default.
    return width && *width > 0 && *width <= 100000 ? *width : kOutlineDefaultWidth;
}

void rememberWidth(int width96) {
    RegistryKey key(HKEY_CURRENT_USER, product::kViewerKey);
    if (key) key.write(kWidthValue, std::to_string(width96));
}

}  // namespace

OutlineSplitter::OutlineSplitter(HWND panel, std::function<void()> resized)
    : resized_(std::move(resized)), wanted96_(rememberedWidth()) {
    registerPartClass(kSplitterClass, proc, IDC_SIZEWE);
    // `this` goes in as the creation parameter, which proc stores at WM_NCCREATE to find the
    // object again.
    strip_ = CreateWindowExW(0, kSplitterClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 4, 100, panel, nullptr,
                             GetModuleHandleW(nullptr), this);
}

int OutlineSplitter::stripWidth(int dpi) { return scaleForDpi(4, dpi); }

// The room and DPI are kept because drag bounds and converts its widths with them.
int OutlineSplitter::panelWidth(int roomWidth, int dpi) {
    roomWidth_ = roomWidth;
    dpi_ = dpi;
    width_ = outlinePanelWidth(wanted96_, roomWidth, dpi);
    return width_;
}

void OutlineSplitter::place(int width, int height) {
    int strip = stripWidth(dpi_);
    MoveWindow(strip_, width - strip, 0, strip, height, TRUE);
}

void OutlineSplitter::drag(int x) {
    // The edge follows the pointer: the panel grows by as much as the pointer moved from
    // where it took hold of the strip.
    int wanted = width_ + x - grabX_;
    int bounded = outlinePanelWidth(unscaleFromDpi(wanted, dpi_), roomWidth_, dpi_);
    int wanted96 = unscaleFromDpi(bounded, dpi_);
    // A move that bounding and rounding to 96 DPI leaves unchanged calls nothing.
    if (wanted96 == wanted96_) return;
    wanted96_ = wanted96;
    if (resized_) resized_();
}

void OutlineSplitter::endDrag() {
    // ReleaseCapture on button-up brings WM_CAPTURECHANGED too; the flag keeps the width from
    // being written twice.
    if (!dragging_) return;
    dragging_ = false;
    rememberWidth(wanted96_);
}

LRESULT CALLBACK OutlineSplitter::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* s = reinterpret_cast<OutlineSplitter*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages before WM_NCCREATE have no object yet.
    if (!s) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_LBUTTONDOWN:
        s->dragging_ = true;
        s->grabX_ = GET_X_LPARAM(lp);
        SetCapture(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        // The strip moves under the pointer: its position is taken from the panel's side.
        if (s->dragging_) {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            MapWindowPoints(hwnd, GetParent(hwnd), &p, 1);
            // Measured in the panel's coordinates, since the strip's own coordinates shift as the
            // strip moves.
            int stripLeft = s->width_ - stripWidth(s->dpi_);
            s->drag(p.x - stripLeft);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        s->endDrag();
        return 0;
    case WM_CAPTURECHANGED:
        s->endDrag();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace folio::viewer
