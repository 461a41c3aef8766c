#pragma once
// The viewer's controls are drawn up in pixels of a 96-DPI screen (100 %) and given the DPI
// of the monitor their window is on: 144 at 150 %, 192 at 200 %. The arithmetic of that, and
// the bounds of the outline panel's width, apart from any window.
namespace folio::viewer {

inline constexpr int kDesignDpi = 96;

// `pixels` at 96 DPI as pixels at `dpi`, rounded to the nearest (halves away from zero). A
// DPI that is not positive (a failed query) counts as 96.
int scaleForDpi(int pixels, int dpi);
// Pixels at `dpi` as 96-DPI pixels: what is stored, so that it means the same at every DPI.
int unscaleFromDpi(int pixels, int dpi);
// A font height (a LOGFONT's lfHeight: negative for the character height, positive for the
// cell) measured at `fromDpi`, for `toDpi`. Never 0, which would ask for the default size.
int fontHeightForDpi(int height, int fromDpi, int toDpi);

// Where the controls of a bar (the toolbar, the find bar) stand, at one DPI.
struct BarMetrics {
    int height;                     // the bar's
    int controlTop, controlHeight;  // buttons and labels
    int editTop, editHeight;        // edit boxes, a little lower and shorter
    int margin;                     // before the first control
    int gap;                        // between two controls
    int captionPadding;             // a button's width beyond its caption
};
BarMetrics barMetrics(int dpi);
// A button wide enough for its caption (`captionWidth` pixels in the button's font) and no
// narrower than `least96` 96-DPI pixels.
int buttonWidthFor(int captionWidth, int least96, int dpi);

// The outline panel's width, in pixels at `dpi`, for a wish of `wanted96` 96-DPI pixels in a
// room `roomWidth` pixels wide: never narrower than a readable panel, and never so wide that
// the pages are left less than a readable strip (a room too narrow for both halves it).
int outlinePanelWidth(int wanted96, int roomWidth, int dpi);
inline constexpr int kOutlineDefaultWidth = 240;  // 96-DPI pixels
inline constexpr int kOutlineLeastWidth = 120;
inline constexpr int kPagesLeastWidth = 200;

}  // namespace folio::viewer
