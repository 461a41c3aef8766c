#pragma once
// The edge between the outline panel and the pages. Dragged with the mouse it makes the
// panel wider or narrower, within the bounds of ui_scale.h (outlinePanelWidth); the width is
// remembered as the viewer's preference for every document (HKCU, product.h: kViewerKey),
// in 96-DPI pixels, so that it means the same on every monitor.
#include <windows.h>

#include <functional>

namespace folio::viewer {

class OutlineSplitter {
public:
    // A strip on the panel `panel`; `resized` is called while it is dragged, for a new layout.
    OutlineSplitter(HWND panel, std::function<void()> resized);
    OutlineSplitter(const OutlineSplitter&) = delete;
    OutlineSplitter& operator=(const OutlineSplitter&) = delete;

    HWND hwnd() const { return strip_; }
    // The panel's width in a room `roomWidth` pixels wide at `dpi`, remembered for the drag.
    int panelWidth(int roomWidth, int dpi);
    // The strip's width at `dpi`: the part of the panel's width that is the edge.
    static int stripWidth(int dpi);
    // Puts the strip at the right end of a panel `width` pixels wide and `height` high.
    void place(int width, int height);

    static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM);

private:
    void drag(int x);
    void endDrag();

    HWND strip_ = nullptr;
    std::function<void()> resized_;
    int wanted96_;
    int roomWidth_ = 0, dpi_ = 96, width_ = 0;
    bool dragging_ = false;
    int grabX_ = 0;
};

}  // namespace folio::viewer
