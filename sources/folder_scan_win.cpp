#include "sources/folder_scan_win.h"

TForm8::TForm8() {
    create({.caption = "在文件夹中添加PDF文件…",
            .width = 373,
            .height = 120,
            .border = forms::BorderStyle::Sizeable,
            .centred = true});
    // A read-only memo without border on the face colour reads as a two-line label.
    Memo1.create(*this, {.bounds = {16, 8, 337, 33}, .readOnly = true, .border = false, .color = GetSysColor(COLOR_BTNFACE)});
    Button1.create(*this, {.caption = "取消", .bounds = {152, 58, 75, 25}});
    Button1.onClick = [this] { Button1Click(); };
    onClose = [this] { FormClose(); };
    // Timer1's event, the scan itself, comes with the source list it fills.
}

TForm8::~TForm8() { destroyHandle(); }

void TForm8::Button1Click() { scanCancel = true; }

// Every closing stops a running scan at its next test of the flag.
void TForm8::FormClose() { scanCancel = true; }
