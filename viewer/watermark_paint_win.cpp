/*
 * Draws a watermark with GDI for a text and GDI+ for a picture. The constructor builds the font,
 * scaled for the target. box() measures the mark through markSize, which also sets textInset_ and
 * measures the text's ink overhang once, and then places the mark. paint() draws into that box
 * using the textInset_ from the last box() call, so box() must come first. options_ is a
 * reference, so the options must outlive the painter.
 */
#include "viewer/watermark_paint_win.h"

#include <objidl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <gdiplus.h>

#include "platform/text.h"
#include "viewer/page_layout.h"

namespace folio::viewer {

// A top byte of 0xFF marks a system colour index in the low byte: 0xFF00000F gives
// GetSysColor(15), the button face colour. Any other top byte is dropped: 0x120000FF gives
// 0x0000FF, which is red.
COLORREF colourOf(std::uint32_t value) {
    if ((value >> 24) == 0xFF) return GetSysColor(static_cast<int>(value & 0xFF));
    return static_cast<COLORREF>(value & 0x00FFFFFF);
}

WatermarkPainter::WatermarkPainter(const WatermarkOptions& options, double scale) : options_(options), scale_(scale) {
    if (options_.mode == WatermarkMode::Text) {
        const FontSpec& f = options_.font;
        // The height is scaled to the target, and its sign is kept, since GDI reads a negative
        // height as a character height.
        int height = static_cast<int>(std::lround(f.height * scale_));
        // A height of 0 would make GDI choose its default size, so a nonzero height that rounds to
        // 0 is kept at 1 or -1. For example, -2 at scale 0.2 is -0.4, which rounds to 0 and
        // becomes -1.
        if (height == 0 && f.height != 0) height = f.height < 0 ? -1 : 1;
        font_.reset(CreateFontW(height, 0, 0, 0, (f.style & kBold) ? FW_BOLD : FW_NORMAL, (f.style & kItalic) != 0,
                                (f.style & kUnderline) != 0, (f.style & kStrikeOut) != 0, f.charset, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, widen(f.name).c_str()));
        // Only a text mark sets text_; in image mode it stays empty.
        text_ = widen(options_.text);
    }
}

WatermarkPainter::~WatermarkPainter() = default;

void WatermarkPainter::setImage(std::unique_ptr<Gdiplus::Image> image) { image_ = std::move(image); }

bool WatermarkPainter::ready() const {
    // A text mark is ready once CreateFontW gave a font. An image mark is ready once setImage gave
    // a non-null picture. Any other mode is never ready.
    if (options_.mode == WatermarkMode::Text) return font_.get() != nullptr;
    return options_.mode == WatermarkMode::Image && image_;
}

std::pair<int, int> WatermarkPainter::measureInk(const std::wstring& text, SIZE extent) const {
    // Drawn once off screen with room on both sides, then the columns with ink are found.
    int margin = std::max<int>(8, extent.cy);
    int w = extent.cx + 2 * margin, h = extent.cy;
    if (w <= 0 || h <= 0) return {0, 0};
    // The screen's DC only while the picture is made: given back at the end of this line.
    win::DibSection dib(win::WindowDC(nullptr).get(), w, h);
    if (!dib) return {0, 0};
    RECT all{0, 0, w, h};
    // Black text on white: any pixel that is not white is ink.
    FillRect(dib.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    {
        win::SelectScope font(dib.dc(), font_.get());
        SetBkMode(dib.dc(), TRANSPARENT);
        SetTextColor(dib.dc(), RGB(0, 0, 0));
        TextOutW(dib.dc(), margin, 0, text.c_str(), static_cast<int>(text.size()));
    }
    // GDI must finish drawing before the DIB's bits are read directly.
    GdiFlush();
    const auto* bits = static_cast<const std::uint32_t*>(dib.bits());
    int first = w, last = -1;
    // Only the low 24 bits, the colour, are compared; the top byte is ignored.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((bits[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF) != 0xFFFFFF) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    // A text that leaves no ink, such as spaces only, has no overhang.
    if (last < 0) return {0, 0};
    // Left overhang is how far ink starts before the origin at margin. Right overhang is how far
    // ink ends past margin plus the advance. With margin 20, advance 100, and ink from column 17
    // to 122, the result is {3, 3}.
    return {std::max(0, margin - first), std::max(0, last + 1 - (margin + static_cast<int>(extent.cx)))};
}

SIZE WatermarkPainter::markSize(HDC dc) {
    // Reset first, so that an image mark, or a text mark with no font, keeps no inset from
    // earlier.
    textInset_ = 0;
    if (options_.mode == WatermarkMode::Text && font_) {
        SIZE size{};
        {
            win::SelectScope font(dc, font_.get());
            GetTextExtentPoint32W(dc, text_.c_str(), static_cast<int>(text_.size()), &size);
        }
        // An italic or heavy glyph may reach beyond its advance at either end: the box
        // holds all of its ink, so that nothing of the first or last glyph is cut off.
        if (!inkMeasured_) {
            ink_ = measureInk(text_, size);
            inkMeasured_ = true;
        }
        textInset_ = ink_.first;
        // With an advance of 100 and an overhang of {3, 3}, the box is 106 wide and the text is
        // drawn 3 pixels in, so its ink starts at the box's left edge.
        return SIZE{size.cx + ink_.first + ink_.second, size.cy};
    }
    if (options_.mode == WatermarkMode::Image && image_) {
        // The picture's own pixel size times the scale.
        return SIZE{static_cast<LONG>(std::lround(image_->GetWidth() * scale_)),
                    static_cast<LONG>(std::lround(image_->GetHeight() * scale_))};
    }
    return SIZE{};
}

RECT WatermarkPainter::box(HDC dc, const RECT& whole, const RECT& pages, double randomX, double randomY) {
    SIZE mark = markSize(dc);
    // Nothing to draw gives an empty RECT, which paint() skips because its right edge is not past
    // its left.
    if (mark.cx <= 0 || mark.cy <= 0) return RECT{};
    const auto& w = options_;
    // A picture is always placed at the custom offsets, whatever place the options hold.
    WatermarkPlace place = w.mode == WatermarkMode::Image ? WatermarkPlace::Custom : w.place;
    if (place == WatermarkPlace::Custom) {
        // The offsets are in screen pixels, so they are scaled like the mark. The box is computed
        // relative to whole's own origin and then moved by whole.left and whole.top.
        int left = static_cast<int>(std::lround(w.left * scale_)), top = static_cast<int>(std::lround(w.top * scale_));
        WatermarkBox b = placeWatermark(place, left, top, 0, 0, whole.right - whole.left, whole.bottom - whole.top, mark.cx,
                                        mark.cy, 0, 0);
        return RECT{whole.left + b.left, whole.top + b.top, whole.left + b.left + mark.cx, whole.top + b.top + mark.cy};
    }
    // A relative or random place lies on the pages: never under a scroll bar or on the
    // backdrop beside them.
    WatermarkBox b = placeWatermark(place, w.left, w.top, w.horizontal, w.vertical, pages.right - pages.left,
                                    pages.bottom - pages.top, mark.cx, mark.cy, randomX, randomY);
    return RECT{pages.left + b.left, pages.top + b.top, pages.left + b.left + mark.cx, pages.top + b.top + mark.cy};
}

void WatermarkPainter::paint(HDC dc, const RECT& r) {
    if (r.right <= r.left) return;
    const auto& w = options_;
    if (w.mode == WatermarkMode::Text) {
        // An opaque mark first fills its whole box, ink overhang included, with the background
        // colour.
        if (!w.transparent) {
            win::BrushHandle back(CreateSolidBrush(colourOf(w.background)));
            FillRect(dc, &r, back.get());
        }
        win::SelectScope font(dc, font_.get());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colourOf(w.font.color));
        // textInset_ comes from the markSize call made by the last box().
        TextOutW(dc, r.left + textInset_, r.top, text_.c_str(), static_cast<int>(text_.size()));
    } else if (image_) {
        Gdiplus::Graphics g(dc);
        // The matrix keeps red, green and blue, and scales alpha by (100 - percent) / 100: 30
        // percent transparency multiplies alpha by 0.7.
        Gdiplus::ColorMatrix matrix = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0},
                                        {0, 0, 0, (100 - w.transparencyPercent) / 100.0f, 0}, {0, 0, 0, 0, 1}}};
        Gdiplus::ImageAttributes attributes;
        attributes.SetColorMatrix(&matrix);
        // The whole picture is stretched into the box, which already has the scaled size.
        g.DrawImage(image_.get(), Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top), 0, 0,
                    static_cast<INT>(image_->GetWidth()), static_cast<INT>(image_->GetHeight()), Gdiplus::UnitPixel,
                    &attributes);
    }
}

}  // namespace folio::viewer
