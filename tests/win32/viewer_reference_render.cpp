// Renders one page with the same MuPDF build that the viewer links, straight through
// MuPDF's API and nothing of the viewer: the picture the viewer's page must match.
//
//   viewer_reference_render DOCUMENT PAGE(1-based) PIXELS_PER_POINT OUTPUT.bmp
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

// Exit codes: 2 for a wrong argument count, 3 when no MuPDF context can be made, 1 for any failure
// inside the fz_try block (message on stderr), 0 when the bitmap was written.
int main(int argc, char** argv) {
    if (argc != 5) return 2;
    // Pixels per point scales the page: at 2, a page 612 points wide comes out 1224 pixels wide.
    float scale = static_cast<float>(std::atof(argv[3]));
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return 3;
    int result = 0;
    fz_document* doc = nullptr;
    fz_pixmap* pix = nullptr;
    // fz_var keeps doc and pix valid after a throw, so fz_always drops whatever was made.
    fz_var(doc);
    fz_var(pix);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, argv[1]);
        fz_matrix ctm = fz_scale(scale, scale);
        // The page argument is 1-based, hence the minus one; alpha 0 gives three bytes per pixel
        // in BGR order, matching the x * 3 step below.
        pix = fz_new_pixmap_from_page_number(ctx, doc, std::atoi(argv[2]) - 1, ctm, fz_device_bgr(ctx), 0);
        int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
        const unsigned char* samples = fz_pixmap_samples(ctx, pix);
        int stride = fz_pixmap_stride(ctx, pix);
        std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* s = samples + y * stride + x * 3;
                unsigned char* d = &rows[(static_cast<size_t>(y) * w + x) * 4];
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
            }
        BITMAPINFOHEADER bi{};
        bi.biSize = sizeof bi;
        bi.biWidth = w;
        // A negative height makes the bitmap top-down, so rows are written in MuPDF's order
        // without flipping.
        bi.biHeight = -h;
        bi.biPlanes = 1;
        bi.biBitCount = 32;
        BITMAPFILEHEADER fh{};
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof fh + sizeof bi;
        fh.bfSize = fh.bfOffBits + static_cast<DWORD>(rows.size());
        FILE* f = std::fopen(argv[4], "wb");
        // Throwing here reaches fz_catch, so an unwritable output also exits with 1.
        if (!f) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write %s", argv[4]);
        std::fwrite(&fh, sizeof fh, 1, f);
        std::fwrite(&bi, sizeof bi, 1, f);
        std::fwrite(rows.data(), 1, rows.size(), f);
        std::fclose(f);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pix);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        std::fprintf(stderr, "%s\n", fz_caught_message(ctx));
        result = 1;
    }
    fz_drop_context(ctx);
    return result;
}
