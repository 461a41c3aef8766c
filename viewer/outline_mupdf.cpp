#include "viewer/outline_mupdf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace folio::viewer {

namespace {

// The page's top-left corner in MuPDF's page space; (0, 0) when the page cannot be read.
// Read from the page object (its media box and rotation, as MuPDF bounds a page), not by
// loading the page: an outline may lead to every one of 30,000 pages.
fz_point pageOrigin(fz_context* ctx, fz_document* doc, int index, PageOrigins& cache) {
    if (auto it = cache.find(index); it != cache.end()) return fz_make_point(it->second.first, it->second.second);
    fz_point origin{0, 0};
    fz_page* page = nullptr;
    fz_var(page);
    fz_var(origin);
    fz_try(ctx) {
        if (pdf_document* pdf = pdf_document_from_fz_document(ctx, doc)) {
            fz_rect box;
            fz_matrix ctm;
            pdf_page_obj_transform(ctx, pdf_lookup_page_obj(ctx, pdf, index), &box, &ctm);
            box = fz_transform_rect(box, ctm);
            origin = fz_make_point(box.x0, box.y0);
        } else {
            page = fz_load_page(ctx, doc, index);
            fz_rect b = fz_bound_page(ctx, page);
            origin = fz_make_point(b.x0, b.y0);
        }
    }
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) {}
    cache[index] = {origin.x, origin.y};
    return origin;
}

// The object number of an indirect object; 0 for a direct one.
int objectNumber(fz_context* ctx, pdf_obj* node) {
    int number = 0;
    fz_var(number);
    fz_try(ctx) number = pdf_is_indirect(ctx, node) ? pdf_to_num(ctx, node) : 0;
    fz_catch(ctx) number = 0;
    return number;
}

// The next entry after `node` (Next) and its first child (First); null where there is none
// or it cannot be read.
pdf_obj* entryAt(fz_context* ctx, pdf_obj* node, pdf_obj* key) {
    pdf_obj* found = nullptr;
    fz_var(found);
    fz_try(ctx) {
        found = pdf_dict_get(ctx, node, key);
        if (found && !pdf_is_dict(ctx, found)) found = nullptr;
    }
    fz_catch(ctx) found = nullptr;
    return found;
}

// The title (MuPDF's, valid while the entry lives) and the address the entry leads to
// (fz_malloc'd, or null). Nothing here throws past this frame.
void readEntry(fz_context* ctx, pdf_document* pdf, pdf_obj* node, const char** title, char** uri) {
    *title = nullptr;
    *uri = nullptr;
    fz_try(ctx) *title = pdf_dict_get_text_string(ctx, node, PDF_NAME(Title));
    fz_catch(ctx) *title = nullptr;
    char* address = nullptr;
    fz_var(address);
    fz_try(ctx) {
        if (pdf_obj* dest = pdf_dict_get(ctx, node, PDF_NAME(Dest))) address = pdf_parse_link_dest(ctx, pdf, dest);
        else if (pdf_obj* action = pdf_dict_get(ctx, node, PDF_NAME(A))) address = pdf_parse_link_action(ctx, pdf, action, -1);
    }
    fz_catch(ctx) {
        // A destination out of range, a broken action: the entry goes nowhere.
        fz_free(ctx, address);
        address = nullptr;
    }
    *uri = address;
}

}  // namespace

int resolveTarget(fz_context* ctx, fz_document* doc, const char* uri, float* x, float* y, PageOrigins& origins) {
    int page = -1;
    float px = 0, py = 0;
    fz_var(page);
    fz_var(px);
    fz_var(py);
    fz_try(ctx) {
        fz_location loc = fz_resolve_link(ctx, doc, uri, &px, &py);
        page = loc.page < 0 ? -1 : fz_page_number_from_location(ctx, doc, loc);
    }
    fz_catch(ctx) page = -1;
    if (page >= 0) {
        fz_point o = pageOrigin(ctx, doc, page, origins);
        *x = std::isfinite(px) ? std::max(0.0f, px - o.x) : 0.0f;
        *y = std::isfinite(py) ? std::max(0.0f, py - o.y) : 0.0f;
    }
    return page;
}

PageMap::PageMap(fz_context* ctx, fz_document* doc) : ctx_(ctx) {
    pdf_document* pdf = pdf_document_from_fz_document(ctx, doc);
    if (!pdf) return;
    fz_try(ctx) {
        pdf_load_page_tree(ctx, pdf);
        doc_ = doc;
    }
    fz_catch(ctx) doc_ = nullptr;  // destinations are then found the slow way
}

PageMap::~PageMap() {
    if (doc_) pdf_drop_page_tree(ctx_, pdf_document_from_fz_document(ctx_, doc_));
}

OutlineReader::OutlineReader(fz_context* ctx, fz_document* doc, const std::atomic<bool>* stop)
    : ctx_(ctx), doc_(doc), stop_(stop) {
    pdf_document* pdf = pdf_document_from_fz_document(ctx, doc);
    pdf_obj* first = nullptr;
    fz_var(first);
    if (pdf) {
        fz_try(ctx) {
            pdf_obj* outlines = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Outlines");
            first = pdf_dict_get(ctx, outlines, PDF_NAME(First));
            if (first && !pdf_is_dict(ctx, first)) first = nullptr;
            if (first && pdf_is_indirect(ctx, outlines)) seen_.insert(pdf_to_num(ctx, outlines));
        }
        fz_catch(ctx) first = nullptr;
    }
    if (first) pending_.emplace_back(pdf_keep_obj(ctx, first), 0);
    else state_ = State::Done;
}

OutlineReader::~OutlineReader() {
    for (auto& [node, level] : pending_) pdf_drop_obj(ctx_, node);
    for (auto& [node, level] : found_) pdf_drop_obj(ctx_, node);
}

bool OutlineReader::step(int budget) {
    if (stop_ && *stop_) {
        if (state_ == State::Measuring || state_ == State::Reading) {
            state_ = State::Done;
            note_ = "stopped";
            entries_.clear();
        }
        return false;
    }
    if (state_ == State::Measuring) measure(budget);
    else if (state_ == State::Reading) read(budget);
    return state_ == State::Measuring || state_ == State::Reading;
}

// The walk through the entries, first child before next sibling, as a loop over a stack of
// our own: the levels are counted here, before any title or destination is read.
void OutlineReader::measure(int budget) {
    for (; budget > 0 && !pending_.empty(); --budget) {
        auto [node, level] = pending_.back();
        pending_.pop_back();
        const int number = objectNumber(ctx_, node);
        if (number > 0 && !seen_.insert(number).second) {
            pdf_drop_obj(ctx_, node);  // met before: a loop, read once
            continue;
        }
        if (level >= kMaxLevels) {
            pdf_drop_obj(ctx_, node);
            state_ = State::Refused;
            char text[128];
            std::snprintf(text, sizeof text, "refused: deeper than %d levels", kMaxLevels);
            note_ = text;
            return;
        }
        if (found_.size() >= kMaxEntries) {
            pdf_drop_obj(ctx_, node);
            note_ = "cut short at " + std::to_string(kMaxEntries) + " entries";
            for (auto& [rest, l] : pending_) pdf_drop_obj(ctx_, rest);
            pending_.clear();
            break;
        }
        found_.emplace_back(node, level);
        deepest_ = std::max(deepest_, level);
        // Pushed next sibling first, so that the first child comes off the stack first.
        if (pdf_obj* next = entryAt(ctx_, node, PDF_NAME(Next))) pending_.emplace_back(pdf_keep_obj(ctx_, next), level);
        if (pdf_obj* child = entryAt(ctx_, node, PDF_NAME(First))) pending_.emplace_back(pdf_keep_obj(ctx_, child), level + 1);
    }
    if (pending_.empty()) {
        state_ = State::Reading;
        entries_.reserve(found_.size());
    }
}

void OutlineReader::read(int budget) {
    pdf_document* pdf = pdf_document_from_fz_document(ctx_, doc_);
    for (; budget > 0 && next_ < found_.size(); --budget, ++next_) {
        auto [node, level] = found_[next_];
        const char* title = nullptr;
        char* uri = nullptr;
        readEntry(ctx_, pdf, node, &title, &uri);
        OutlineEntry e;
        e.title = title ? title : "";
        e.level = level;
        if (uri && !fz_is_external_link(ctx_, uri)) e.page = resolveTarget(ctx_, doc_, uri, &e.x, &e.y, origins_);
        fz_free(ctx_, uri);
        entries_.push_back(std::move(e));
    }
    if (next_ >= found_.size()) state_ = State::Done;
}

}  // namespace folio::viewer
