// The options group of the Convert page: how the viewer window of every output behaves.
#include "app/main_window_win.h"

void TForm1::createOptionsGroup() {}

// Until the group has its controls, the outputs get the values the controls start with.
void TForm1::readViewerOptions(folio::ViewerOptions&) {}
