#pragma once
// GDI+ is started the first time a picture needs it (in the viewer a before/after picture or
// an image watermark, in the converter a picture or a preview) and not at all otherwise:
// starting it costs time that a viewer's first page should not wait for. One start for the
// process, whoever asks first.
namespace folio {

// Starts GDI+ once for the process; any thread may ask. False when it could not start.
bool ensureGdiplus();
// Ends GDI+ if it was started; every GDI+ object must be gone by then.
void shutdownGdiplus();

}  // namespace folio
