// The Logo page: the icon of every output and the pictures shown before and after the document.
#include "app/main_window_win.h"

void TForm1::createLogoPage() {}

// Until the page has its controls, the outputs get the values the controls start with.
void TForm1::readLogoSettings(folio::IconChoice&, folio::SplashImage&, folio::SplashImage&) {}
