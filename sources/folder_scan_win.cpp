#include "sources/folder_scan_win.h"

#include "sources/folder_scan.h"

namespace {

// The scan's view of the dialog: its status line, its message pump and its Cancel flag.
class DialogScanHost : public folio::ScanHost {
public:
    explicit DialogScanHost(TForm8& dialog) : dialog_(dialog) {}
    void entering(const std::string& folder) override { dialog_.Memo1.setText(folder); }
    void processMessages() override { forms::application().processMessages(); }
    bool cancelled() const override { return dialog_.scanCancel; }
    folio::SourceList& list() override { return *dialog_.sourceList; }

private:
    TForm8& dialog_;
};

}  // namespace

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
    Timer1.onTimer = [this] { Timer1Timer(); };
}

TForm8::~TForm8() { destroyHandle(); }

// Runs once per showing, 100 ms after the caller armed the timer, with the dialog on screen.
void TForm8::Timer1Timer() {
    added = false;
    Timer1.setEnabled(false);
    scanCancel = false;
    if (!scanFolder.empty() && sourceList) {
        DialogScanHost host(*this);
        added = folio::ScanFolderTree(scanFolder, host);
    }
    close();
}

void TForm8::Button1Click() { scanCancel = true; }

// Every closing stops a running scan at its next test of the flag.
void TForm8::FormClose() { scanCancel = true; }
