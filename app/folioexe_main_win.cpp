// Process entry of the converter.
#include "app/main_window_win.h"
#include "platform/product.h"
#include "convert/failure_log_win.h"
#include "convert/workcompress_win.h"
#include "forms/forms.h"
#include "sources/folder_scan_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    forms::Application& app = forms::application();
    app.initialize();
    app.title = folio::product::kName;
    // Created in this order and kept for the whole run; the first is the main window.
    TForm1& form1 = app.createForm<TForm1>();
    ConvertPage& convert = form1.convertPage;
    convert.Form2 = &app.createForm<TForm2>();
    convert.Form7 = &app.createForm<TForm7>();
    convert.sources.Form8 = &app.createForm<TForm8>();
    int code = app.run();
    app.shutdown();
    return code;
}
