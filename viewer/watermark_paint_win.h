#pragma once
// The watermark as the reader sees it, drawn the same way on the window and on the printed
// page: its text in its font, colour and background, or its picture with its transparency,
// placed by its rule (custom offsets, relative or random). On paper everything is scaled
// from the screen's pixels to the printer's, so that it prints at the size it is shown.
#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "format/viewer_settings.h"
#include "platform/handles.h"

namespace Gdiplus {
class Image;
}

namespace folio::viewer {

class WatermarkPainter {
public:
    // `scale`: the target's pixels per screen pixel (1 for the window).
    explicit WatermarkPainter(const WatermarkOptions& options, double scale = 1.0);
    ~WatermarkPainter();
    WatermarkPainter(const WatermarkPainter&) = delete;
    WatermarkPainter& operator=(const WatermarkPainter&) = delete;

    // The picture of an image watermark, once decoded (null: a damaged picture, no mark).
    void setImage(std::unique_ptr<Gdiplus::Image> image);
    // Something to draw: a text with its font, or a decoded picture.
    bool ready() const;

    // The mark's box. A custom place is at the scaled offsets inside `whole` (the window, or
    // the page on paper); a relative or random one lies inside `pages` (the pages in view,
    // or the page), randomX and randomY in [0, 1) choosing the random place. Empty when
    // there is nothing to draw.
    RECT box(HDC dc, const RECT& whole, const RECT& pages, double randomX, double randomY);
    // Draws the mark into the box that box() gave.
    void paint(HDC dc, const RECT& box);

private:
    SIZE markSize(HDC dc);
    std::pair<int, int> measureInk(const std::wstring& text, SIZE extent) const;

    const WatermarkOptions& options_;
    double scale_;
    std::wstring text_;
    win::FontHandle font_;
    std::unique_ptr<Gdiplus::Image> image_;
    int textInset_ = 0;  // from the box's left edge to the text's origin
    bool inkMeasured_ = false;
    std::pair<int, int> ink_;  // ink of the text beyond its advance, left and right
};

// A colour of the option files: 0x00BBGGRR, or a system colour (0xFF0000nn).
COLORREF colourOf(std::uint32_t value);

}  // namespace folio::viewer
