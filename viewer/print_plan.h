#pragma once
// What a print job prints and where each page goes on the paper, as plain values: the
// pages chosen in the print dialog (all, the current one, ranges) with their copies, each
// page fitted to the printable area and turned a quarter when its orientation differs from
// the paper's, and the bands a page is drawn in so that memory stays bounded whatever the
// page's size or the printer's resolution.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace folio::viewer {

// Pages are numbered from 1 in ranges, as the reader sees them.
struct PageRange {
    int first = 1, last = 1;
    bool operator==(const PageRange&) const = default;
};

// "1-3, 5, 8-" style text: numbers and ranges separated by commas or spaces; "8-" runs to
// the last page, "-3" from the first. Nothing when the text holds anything else, a range
// runs backwards, or a page lies outside 1..pageCount.
std::optional<std::vector<PageRange>> parsePageRanges(std::string_view text, int pageCount);

enum class PageChoice { All, Current, Ranges };

struct PrintSelection {
    PageChoice choice = PageChoice::All;
    std::vector<PageRange> ranges;  // for Ranges
    int currentPage = 0;            // 0-based, for Current
    int copies = 1;
    bool collate = true;  // 1 2 3 1 2 3 rather than 1 1 2 2 3 3
};

// The 0-based pages in the order they go to the printer, copies included. Pages outside
// the document are left out; copies below 1 count as 1 and above kMaxCopies as kMaxCopies.
constexpr int kMaxCopies = 999;
std::vector<int> pagesToPrint(const PrintSelection& selection, int pageCount);

// An affine map from page points (measured from the page's top-left corner, y down) to the
// printer's pixels (from the top-left of the printable area): x' = a x + c y + e, y' = b x + d y + f.
struct PageTransform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

struct PagePlacement {
    bool turned = false;  // the page as shown turned a quarter clockwise to suit the paper
    double scale = 1;     // printer pixels per page point (across the paper's x)
    // The page's box on the printable area, in printer pixels.
    int left = 0, top = 0, width = 0, height = 0;
    PageTransform transform;
};

// Fits a page of pageWidth x pageHeight points into a printable area of areaWidth x
// areaHeight pixels at dpiX x dpiY: as large as fits, centred, turned when the page is
// landscape and the area portrait or the other way round (a square one is never turned).
// `rotation`: the turn the reader gave the page on screen (clockwise degrees, in quarters):
// the page is printed as it is shown (a page shown upside down prints upside down; one
// shown across prints across on paper lying the same way), and that is what is fitted.
PagePlacement placePage(double pageWidth, double pageHeight, int areaWidth, int areaHeight, int dpiX, int dpiY,
                        int rotation = 0);

// The placement's map for MuPDF's own page space (whose top-left corner is at originX,
// originY points) into the pixels of the band that starts `bandTop` rows down the page's box.
PageTransform bandTransform(const PagePlacement& placement, double originX, double originY, int bandTop);

// A page's box cut into bands of its whole width, each at most kBandBytes of 32-bit pixels
// (at least one row): what drawing one page holds at a time.
constexpr std::size_t kBandBytes = 8u << 20;
struct Band {
    int top = 0, height = 0;
};
std::vector<Band> bandsFor(int width, int height, std::size_t budgetBytes = kBandBytes);

// What of a drawn band goes to the printer: its inked parts (pixels that are not white), as
// strips of at most kStripRows rows each cut to its inked columns; white strips are left
// out, the paper being white already. A strip whose ink is a few colours (text and lines
// drawn without anti-aliasing, as printing draws them) can go as one bit a pixel for each
// colour; one whose ink is all grey (red = green = blue) as 8-bit grey, a third of the
// bytes. A printer driver's time grows with the image bytes it is given, and a printed page
// is mostly white.
constexpr int kStripRows = 128;
constexpr std::size_t kMaxInks = 4;
struct InkedPart {
    int left = 0, top = 0, width = 0, height = 0;  // in the band's pixels
    bool grey = false;
    // The colours of the inked pixels (0xRRGGBB) in the order met, when there are at most
    // kMaxInks of them; empty when there are more.
    std::vector<std::uint32_t> inks;
    bool oneInk() const { return inks.size() == 1; }
    bool operator==(const InkedPart&) const = default;
};
// `pixels`: width x height, 32-bit BGRA rows (the alpha byte ignored).
std::vector<InkedPart> inkedParts(const std::uint32_t* pixels, int width, int height, int stripRows = kStripRows);

}  // namespace folio::viewer
