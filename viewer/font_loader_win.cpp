// MuPDF's loaders of fonts that a document names without embedding them: the Windows
// fonts folder first (Chinese faces above all), then any installed face that covers the
// script, before MuPDF's own substitutes.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "viewer/pdf_renderer_win.h"
#include "viewer/startup_trace_win.h"
#include "viewer/windows_fonts_win.h"

namespace folio::viewer {

namespace {

fz_font* loadFirst(fz_context* ctx, const std::vector<FontFile>& files, const char* name) {
    for (const auto& file : files) {
        fz_font* font = nullptr;
        fz_var(font);
        fz_try(ctx) font = fz_new_font_from_file(ctx, name, file.path.c_str(), file.index, 0);
        fz_catch(ctx) font = nullptr;
        if (font) return font;
    }
    return nullptr;
}

// MuPDF calls the two loaders below from C code built without unwind tables: a C++
// exception (out of memory in a list of names) must end here, as no font found.
fz_font* loadSystemFont(fz_context* ctx, const char* name, int bold, int italic, int needsExactMetrics) noexcept {
    (void)needsExactMetrics;  // a Windows face is nearer to the named one than a substitute
    if (!name || isBase14Name(name)) return nullptr;
    try {
        return loadFirst(ctx, fontFilesFor(installedFonts(), name, bold != 0, italic != 0), name);
    } catch (...) {
        return nullptr;
    }
}

// Font data read from Windows for a face without a listed file, kept for the process:
// MuPDF's buffers point into it.
struct FaceData {
    std::vector<unsigned char> bytes;
    int index = 0;
};

const FaceData* faceData(const std::string& face) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<FaceData>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(face);
    if (it == cache.end()) {
        auto data = std::make_unique<FaceData>();
        if (!fontDataOfFace(face, &data->bytes, &data->index)) data.reset();
        it = cache.emplace(face, std::move(data)).first;
    }
    return it->second.get();
}

// Any installed face that covers the script, found by what it covers, not by its name:
// Chinese text still reads on a system without SimSun, YaHei or SimHei.
fz_font* loadScriptFont(fz_context* ctx, const char* name, int ordering) {
    static std::mutex mutex;
    static std::map<int, std::vector<std::string>> facesByScript;
    std::vector<std::string> faces;
    {
        std::lock_guard lock(mutex);
        auto it = facesByScript.find(ordering);
        if (it == facesByScript.end()) it = facesByScript.emplace(ordering, facesCoveringScript(ordering)).first;
        faces = it->second;
    }
    for (const auto& face : faces) {
        if (const FontFile* file = fileOfFace(installedFonts(), face))
            if (fz_font* font = loadFirst(ctx, {*file}, name)) {
                traceMark(("fonts: script font " + face + " from its file").c_str());
                return font;
            }
        const FaceData* data = faceData(face);
        if (!data) continue;
        fz_font* font = nullptr;
        fz_buffer* buffer = nullptr;
        fz_var(font);
        fz_var(buffer);
        fz_try(ctx) {
            buffer = fz_new_buffer_from_shared_data(ctx, data->bytes.data(), data->bytes.size());
            font = fz_new_font_from_buffer(ctx, name, buffer, data->index, 0);
        }
        fz_always(ctx) fz_drop_buffer(ctx, buffer);
        fz_catch(ctx) font = nullptr;
        if (font) {
            traceMark(("fonts: script font " + face).c_str());
            return font;
        }
    }
    return nullptr;
}

fz_font* loadSystemCjkFont(fz_context* ctx, const char* name, int ordering, int serif) noexcept {
    static_assert(int(CjkOrdering::Cns) == FZ_ADOBE_CNS && int(CjkOrdering::Gb) == FZ_ADOBE_GB &&
                  int(CjkOrdering::Japan) == FZ_ADOBE_JAPAN && int(CjkOrdering::Korea) == FZ_ADOBE_KOREA);
    const char* fontName = name ? name : "CJK";
    try {
        if (fz_font* font = loadFirst(ctx, cjkFontFilesFor(installedFonts(), name ? name : "", ordering, serif != 0), fontName))
            return font;
        return loadScriptFont(ctx, fontName, ordering);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void installWindowsFontLoader(fz_context* ctx) {
    fz_install_load_system_font_funcs(ctx, loadSystemFont, loadSystemCjkFont, nullptr);
}

}  // namespace folio::viewer
