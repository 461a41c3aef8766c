/*
 * A sizeable, centred log window with three fixed message labels, a memo and a close button; the
 * constructor lays out every control by absolute bounds.
 */
#include "convert/failure_log_win.h"

TForm7::TForm7() {
    create({.caption = "日志", .width = 424, .height = 295, .border = forms::BorderStyle::Sizeable, .centred = true});
    Label1.create(*this, {.caption = "以下尚未生成EXE。", .bounds = {8, 8, 0, 0}});
    Label2.create(*this, {.caption = "请检查源文件和目标EXE文件，如果他们打开其他应用程序。", .bounds = {8, 24, 0, 0}});
    Label3.create(*this, {.caption = "如果是，请关闭它们，然后再转换。", .bounds = {8, 40, 0, 0}});
    Memo1.create(*this, {.text = "备注", .bounds = {8, 64, 377, 145}});
    Button1.create(*this, {.caption = "关闭", .bounds = {168, 216, 75, 25}});
    // The lambda captures this, so the button calls Button1Click on this form.
    Button1.onClick = [this] { Button1Click(); };
}

TForm7::~TForm7() { destroyHandle(); }

void TForm7::Button1Click() { close(); }
