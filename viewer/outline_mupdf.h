#pragma once
// The document's outline, read from the PDF's own objects entry by entry, without
// recursion: MuPDF's outline loader recurses once per level (30,000 nested bookmarks
// overflow any thread's stack), resolves each destination by scanning the page tree (minutes
// for 30,000 bookmarks over 30,000 pages), takes long enough that a reader's search or a
// closing window would wait for it, and gives nothing at all when one entry is bad.
//
// Here the depth is measured before anything else is read, and an outline deeper than the
// viewer shows is refused; destinations are resolved through MuPDF's page map, loaded once;
// reading goes a slice at a time, so that links and search go first and a stop ends it at
// once; and an entry whose destination cannot be resolved keeps its place, without a target.
//
// Also the link targets: where a link or outline entry inside the document leads.
#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

typedef struct fz_context fz_context;
typedef struct fz_document fz_document;
typedef struct pdf_obj pdf_obj;

namespace folio::viewer {

struct OutlineEntry {
    std::string title;  // UTF-8
    int level = 0;      // 0 for the top level
    int page = -1;      // -1: goes nowhere inside the document
    float x = 0, y = 0; // points from the page's top-left
};

// The pages' top-left corners, by page index: a cache kept by whoever resolves targets.
using PageOrigins = std::map<int, std::pair<float, float>>;

// Where a link or outline entry inside the document leads: a page (or -1) and a place on it.
// Raises no MuPDF error.
int resolveTarget(fz_context* ctx, fz_document* doc, const char* uri, float* x, float* y, PageOrigins& origins);

// Keeps MuPDF's page map (page objects to page numbers and back) loaded while it lives, so
// that every destination is found without scanning the page tree. Raises no MuPDF error.
class PageMap {
public:
    PageMap(fz_context* ctx, fz_document* doc);
    ~PageMap();
    PageMap(const PageMap&) = delete;
    PageMap& operator=(const PageMap&) = delete;

private:
    fz_context* ctx_;
    fz_document* doc_ = nullptr;  // set when the map was loaded
};

class OutlineReader {
public:
    // Deeper than this the viewer does not show an outline: a tree indented further is no
    // use to a reader, and the levels are counted before any entry is read.
    static constexpr int kMaxLevels = 64;
    // Entries beyond this many are not read (a tree of more is no use either).
    static constexpr std::size_t kMaxEntries = 200000;

    enum class State { Measuring, Reading, Done, Refused };

    // `stop`, when set, ends the reading at the next entry.
    OutlineReader(fz_context* ctx, fz_document* doc, const std::atomic<bool>* stop);
    ~OutlineReader();
    OutlineReader(const OutlineReader&) = delete;
    OutlineReader& operator=(const OutlineReader&) = delete;

    // Does up to `budget` entries' work; false once there is nothing more to do (done,
    // refused or stopped).
    bool step(int budget);
    State state() const { return state_; }
    // Why the outline was refused or cut short (empty when it was not), for the trace.
    const std::string& note() const { return note_; }
    // The entries in document order, each after its parent (empty when refused).
    std::vector<OutlineEntry> take() { return std::move(entries_); }

private:
    void measure(int budget);
    void read(int budget);

    fz_context* ctx_;
    fz_document* doc_;
    const std::atomic<bool>* stop_;
    State state_ = State::Measuring;
    std::string note_;
    std::vector<std::pair<pdf_obj*, int>> pending_;  // the walk's stack: an entry and its level
    std::vector<std::pair<pdf_obj*, int>> found_;    // every entry in order, kept (pdf_keep_obj)
    std::unordered_set<int> seen_;                   // object numbers met: a loop ends
    int deepest_ = 0;
    std::size_t next_ = 0;                           // the next entry of found_ to read
    std::vector<OutlineEntry> entries_;
    PageOrigins origins_;
};

}  // namespace folio::viewer
