// The Watermark page: a text or picture drawn by the viewer over the document.
#include "app/main_window_win.h"

void TForm1::createWatermarkPage() {}

// Until the page has its controls, the outputs get the values the controls start with.
void TForm1::readWatermark(folio::WatermarkSettings&) {}
