// Drawing the page area (the pages' tiles, the selection, the find hits, the watermark),
// and the snapshot of it that measures the time to the first page.
#include "viewer/document_window_impl_win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/file.h"
#include "viewer/page_tiles.h"
#include "viewer/startup_trace_win.h"
#include "viewer/viewer_texts.h"

namespace folio::viewer::window {

bool DocumentWindow::allVisibleSharp() const {
    if (markPending_) return false;
    auto [first, last] = layout_.visiblePages(scrollY_, clientHeight());
    if (first < 0) return false;
    // Every tile in view drawn at the view's size (or found undrawable: its note is what
    // the page shows).
    std::vector<TileRequest> wanted = wantedTiles(false);
    std::map<int, std::vector<std::shared_ptr<const RenderedTile>>> drawn;
    for (const TileRequest& r : wanted) {
        auto it = drawn.find(r.id.page);
        if (it == drawn.end()) it = drawn.emplace(r.id.page, renderer_->tilesOf(r.id.page)).first;
        if (std::none_of(it->second.begin(), it->second.end(), [&](const auto& t) { return t->id == r.id; })) return false;
    }
    return true;  // (none at all when the view shows only the backdrop beside a narrow page)
}

RECT DocumentWindow::visiblePageArea(int width, int height) const {
    RECT all{0, 0, width, height};
    if (!opened_) return all;
    auto [first, last] = layout_.visiblePages(scrollY_, height);
    if (first < 0) return all;
    RECT area{width, height, 0, 0};
    for (int i = first; i <= last; ++i) {
        PixelRect p = layout_.pageRect(i);
        area.left = std::min<LONG>(area.left, p.left - scrollX_);
        area.top = std::min<LONG>(area.top, p.top - scrollY_);
        area.right = std::max<LONG>(area.right, p.right - scrollX_);
        area.bottom = std::max<LONG>(area.bottom, p.bottom - scrollY_);
    }
    RECT visible;
    if (!IntersectRect(&visible, &area, &all)) return all;
    return visible;
}

void DocumentWindow::paintWatermark(HDC dc, int width, int height) {
    markRect_ = RECT{};
    if (!markPainter_ || !markVisible_) return;
    RECT r = markPainter_->box(dc, RECT{0, 0, width, height}, visiblePageArea(width, height), randomX_, randomY_);
    if (r.right <= r.left) return;
    markRect_ = r;
    markPainter_->paint(dc, r);
}

void DocumentWindow::paintPage(HDC dc, int index, int width, int height) {
    PixelRect p = layout_.pageRect(index);
    // In the window's pixels, in 64 bits: a page may be far larger than the window.
    const std::int64_t left = std::int64_t(p.left) - scrollX_, top = std::int64_t(p.top) - scrollY_;
    RECT r{static_cast<LONG>(std::max<std::int64_t>(left, -1)), static_cast<LONG>(std::max<std::int64_t>(top, -1)),
           static_cast<LONG>(std::min<std::int64_t>(left + p.width(), width + 1)),
           static_cast<LONG>(std::min<std::int64_t>(top + p.height(), height + 1))};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(night_ ? BLACK_BRUSH : WHITE_BRUSH)));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // Only tiles of the page as it is shown now: turned and coloured as the view is.
    auto tiles = renderer_->tilesOf(index);
    const int rotation = layout_.rotation();
    std::erase_if(tiles, [&](const auto& t) { return t->id.rotation != rotation || t->id.night != night_; });
    // The sharp tiles first; then, only where none is yet, the tiles drawn at another size,
    // scaled, nearest size first, each pixel once (a wheel of zooms leaves many sizes).
    const int saved = SaveDC(dc);
    bool failed = false;
    for (const auto& tile : tiles) {
        if (tile->id.pageWidth != p.width() || tile->id.pageHeight != p.height()) continue;
        if (tile->failed) {
            failed = true;
            continue;
        }
        const int tw = tile->rect.width(), th = tile->rect.height();
        const std::int64_t x = left + tile->rect.left, y = top + tile->rect.top;
        if (x >= width || y >= height || x + tw <= 0 || y + th <= 0) continue;
        bi.bmiHeader.biWidth = tw;
        bi.bmiHeader.biHeight = -th;
        SetDIBitsToDevice(dc, static_cast<int>(x), static_cast<int>(y), tw, th, 0, 0, 0, th, tile->pixels.data(), &bi,
                          DIB_RGB_COLORS);
        ExcludeClipRect(dc, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + tw), static_cast<int>(y + th));
    }
    std::vector<std::shared_ptr<const RenderedTile>> others;
    for (const auto& tile : tiles)
        if (!tile->failed && (tile->id.pageWidth != p.width() || tile->id.pageHeight != p.height())) others.push_back(tile);
    std::stable_sort(others.begin(), others.end(), [&](const auto& a, const auto& b) {
        return std::abs(a->id.pageWidth - p.width()) < std::abs(b->id.pageWidth - p.width());
    });
    for (const auto& tile : others) {
        const int tw = tile->rect.width(), th = tile->rect.height();
        // Where this tile lies at the page's present size; skipped when it misses the window
        // or would be stretched past any sensible size (a far zoom: the sharp tiles come soon).
        const double sx = double(p.width()) / tile->id.pageWidth, sy = double(p.height()) / tile->id.pageHeight;
        const double x0 = left + tile->rect.left * sx, y0 = top + tile->rect.top * sy;
        const double x1 = left + tile->rect.right * sx, y1 = top + tile->rect.bottom * sy;
        if (x1 <= 0 || y1 <= 0 || x0 >= width || y0 >= height || x1 - x0 > 16384 || y1 - y0 > 16384) continue;
        const int dx = static_cast<int>(std::lround(x0)), dy = static_cast<int>(std::lround(y0));
        const int dw = static_cast<int>(std::lround(x1)) - dx, dh = static_cast<int>(std::lround(y1)) - dy;
        // Smooth when made smaller; plain (and fast) when made larger, for the moment it shows.
        SetStretchBltMode(dc, sx < 1 ? HALFTONE : COLORONCOLOR);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        bi.bmiHeader.biWidth = tw;
        bi.bmiHeader.biHeight = -th;
        StretchDIBits(dc, dx, dy, dw, dh, 0, 0, tw, th, tile->pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
        ExcludeClipRect(dc, dx, dy, dx + dw, dy + dh);
    }
    RestoreDC(dc, saved);
    if (failed) {
        // A page that cannot be drawn (damaged, or too much for this machine) says so on
        // its white, where it is in view.
        RECT note{std::max<LONG>(r.left, 0) + 12, std::max<LONG>(r.top, 0) + 12, std::min<LONG>(r.right, width) - 12,
                  std::min<LONG>(r.bottom, height) - 12};
        if (note.right > note.left && note.bottom > note.top) {
            win::SelectScope font(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(96, 96, 96));
            std::wstring message = text(Text::PageNotShown);
            DrawTextW(dc, message.c_str(), static_cast<int>(message.size()), &note, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
        }
    }
}

void DocumentWindow::paint(HDC dc, int width, int height) {
    RECT all{0, 0, width, height};
    {
        win::BrushHandle backdrop(CreateSolidBrush(presenting_ ? RGB(0, 0, 0) : kBackdrop));
        FillRect(dc, &all, backdrop.get());
    }
    if (opened_) {
        auto [first, last] = layout_.visiblePages(scrollY_, height);
        for (int i = first; first >= 0 && i <= last; ++i) paintPage(dc, i, width, height);
    }
    if (selection_) selection_->paint(dc);
    if (nav_) nav_->paint(dc);
    paintWatermark(dc, width, height);
    // Whether the watermark was in the last picture drawn (1) or left out (2), readable from
    // outside with GetProp: how its periodic showing is watched on a running viewer.
    if (settings_.watermark.mode != WatermarkMode::None)
        SetPropW(canvas_, kWatermarkShownProp, reinterpret_cast<HANDLE>(markRect_.right > markRect_.left ? 1 : 2));
}

void DocumentWindow::maybeSnapshot() {
    // Only what is on screen counts: not a layout made before the window showed.
    if (snapshotDone_ || !opened_ || !IsWindowVisible(frame_) || !allVisibleSharp()) return;
    snapshotDone_ = true;
    traceMark("window: every page in view sharp");
    writeSnapshot();
    onFirstViewShown();
}

void DocumentWindow::writeSnapshot() {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"FOLIOVIEWER_SNAPSHOT", folder, MAX_PATH)) return;
    double ms = processAgeMs();
    int w = clientWidth(), h = clientHeight();
    // The screen's DC only while the picture is made: given back at the end of this line.
    win::DibSection dib(win::WindowDC(canvas_).get(), w, h);
    if (dib) {
        paint(dib.dc(), w, h);
        GdiFlush();
        // Written through the plain file calls, not iostreams: these would pull the C++
        // locale library (some 600 KB) into every output for a test hook.
        std::wstring dir = std::wstring(folder) + L"\\";
        BITMAPFILEHEADER fh{};
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
        fh.bfSize = fh.bfOffBits + static_cast<DWORD>(w) * h * 4;
        File out((dir + L"view.bmp").c_str(), File::Mode::Create);
        out.writeAll(&fh, sizeof fh);
        out.writeAll(&dib.header(), sizeof dib.header());
        out.writeAll(dib.bits(), static_cast<std::size_t>(w) * h * 4);
        out.close();
        PixelRect p = layout_.pageRect(0);
        auto [first, last] = layout_.visiblePages(scrollY_, h);
        PixelRect q = layout_.pageRect(first);
        char info[640];
        int length = std::snprintf(info, sizeof info,
                                   "scale=%.9g\npage1=%d,%d,%d,%d\nwatermark=%ld,%ld,%ld,%ld\n"
                                   "view=%d,%d,%d,%d\nshown=%d,%d\nfirst_shown=%d,%d,%d,%d\n"
                                   "first_page_ms=%.9g\nbytes_read=%llu\n",
                                   layout_.pixelsPerPoint(), p.left - scrollX_, p.top - scrollY_, p.right - scrollX_,
                                   p.bottom - scrollY_, markRect_.left, markRect_.top, markRect_.right,
                                   markRect_.bottom, layout_.rotation(), static_cast<int>(layout_.mode()), night_ ? 1 : 0,
                                   presenting_ ? 1 : 0, first + 1, last + 1, q.left - scrollX_, q.top - scrollY_,
                                   q.right - scrollX_, q.bottom - scrollY_, ms,
                                   static_cast<unsigned long long>(ownFileBytesRead()));
        File text((dir + L"view.tmp").c_str(), File::Mode::Create);
        text.writeAll(info, static_cast<std::size_t>(std::clamp(length, 0, int(sizeof info) - 1)));
        text.close();
        // Renamed last, so that a reader never sees half a file.
        MoveFileExW((dir + L"view.tmp").c_str(), (dir + L"view.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

}  // namespace folio::viewer::window
