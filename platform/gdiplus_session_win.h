#pragma once
// GDI+ is started the first time a picture needs it (in the viewer a before/after picture or
// an image watermark, in the converter a picture or a preview) and not at all otherwise:
// starting it costs time that a viewer's first page should not wait for. One start for the
// process, whoever asks first.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <cstddef>
#include <memory>

#include "platform/handles.h"

namespace folio {

// Starts GDI+ once for the process; any thread may ask. False when it could not start.
bool ensureGdiplus();
// Ends GDI+ if it was started; every GDI+ object must be gone by then.
void shutdownGdiplus();

// A picture read by GDI+ from bytes in memory (JPEG, PNG, GIF, BMP, TIFF, EMF, placeable
// WMF), with the stream it reads from, kept as long as the image. Empty when the bytes are no
// picture, the picture has no size, or GDI+ cannot start.
struct GdiplusPicture {
    win::ComPtr<IStream> stream;
    std::unique_ptr<Gdiplus::Image> image;
    explicit operator bool() const { return image != nullptr; }
};
// Inline: compiled where it is used, so that the viewer's delay-loaded shlwapi is called the
// way the viewer calls it (see viewer/delay_load.cmake).
inline GdiplusPicture loadGdiplusPicture(const void* bytes, std::size_t count) {
    GdiplusPicture picture;
    if (count == 0 || !ensureGdiplus()) return picture;
    picture.stream.reset(SHCreateMemStream(static_cast<const BYTE*>(bytes), static_cast<UINT>(count)));
    if (!picture.stream) return picture;
    std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromStream(picture.stream.get()));
    if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0) return picture;
    picture.image = std::move(image);
    return picture;
}

}  // namespace folio
