#pragma once
// GDI+ is started the first time a picture needs it (a before/after picture, an image
// watermark) and not at all for the many documents without one: starting it costs time
// that the first page should not wait for.
namespace folio::viewer {

// Starts GDI+ once for the process; any thread may ask. False when it could not start.
bool ensureGdiplus();
// Ends GDI+ if it was started; every GDI+ object must be gone by then.
void shutdownGdiplus();

}  // namespace folio::viewer
