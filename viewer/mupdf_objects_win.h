#pragma once
// MuPDF's objects as the viewer's headers name them (declared, not defined: only the files
// that call MuPDF include its headers), and owners for those the viewer keeps beyond one
// fz_try block. An owner lives outside any fz_try: a MuPDF error jumps past the
// destructors of the objects made inside one.
#include <memory>

typedef struct fz_context fz_context;
typedef struct fz_document fz_document;
typedef struct fz_display_list fz_display_list;
typedef struct fz_stream fz_stream;

namespace folio::viewer {

// A context of its own (fz_new_context, fz_clone_context), dropped with fz_drop_context.
struct ContextDrop {
    void operator()(fz_context* ctx) const;
};
using ContextOwner = std::unique_ptr<fz_context, ContextDrop>;

// An object that belongs to a context, dropped in that context (fz_drop_document ...). The
// context outlives it: declare the context's owner first.
template <class T>
struct DropIn {
    fz_context* ctx = nullptr;
    void operator()(T* object) const;
};
template <> void DropIn<fz_document>::operator()(fz_document* object) const;
template <> void DropIn<fz_display_list>::operator()(fz_display_list* object) const;

using DocumentOwner = std::unique_ptr<fz_document, DropIn<fz_document>>;
using DisplayListOwner = std::unique_ptr<fz_display_list, DropIn<fz_display_list>>;

}  // namespace folio::viewer
