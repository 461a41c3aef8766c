#include "sources/folder_scan_win.h"

#include <chrono>

#include "sources/folder_scan.h"

namespace {

// The scan's view of the dialog: its status line, its message pump and its Cancel flag.
//
// The walk offers to pump messages before every entry and around every append. Taking
// every offer costs far more than the walk itself under a slow message queue (several
// times the time of listing the tree), so after the first offers of a scan, which keep a
// small folder's documents appearing one by one, messages are pumped when 16 ms have
// passed since the last pump: the dialog repaints sixty times a second and Cancel, the
// title bar's close and every other message wait at most that long. The rows found
// between two pumps are shown together, and the status line names the folder entered
// last, when the pump comes.
class DialogScanHost : public folio::ScanHost {
public:
    explicit DialogScanHost(TForm8& dialog) : dialog_(dialog) { list().HoldDisplay(true); }
    ~DialogScanHost() override {
        showStatus();
        list().HoldDisplay(false);
    }
    DialogScanHost(const DialogScanHost&) = delete;
    DialogScanHost& operator=(const DialogScanHost&) = delete;

    void entering(const std::string& folder) override {
        status_ = folder;
        statusPending_ = true;
    }
    void processMessages() override {
        if (offers_ < kEveryOffer) {
            ++offers_;
        } else if (Clock::now() - lastPump_ < kBudget) {
            return;
        }
        showStatus();
        list().HoldDisplay(false);
        forms::application().processMessages();
        list().HoldDisplay(true);
        lastPump_ = Clock::now();
    }
    bool cancelled() const override { return dialog_.scanCancel; }
    folio::SourceList& list() override { return *dialog_.sourceList; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kEveryOffer = 2000;  // about the first thousand entries
    static constexpr auto kBudget = std::chrono::milliseconds(16);

    void showStatus() {
        if (!statusPending_) return;
        statusPending_ = false;
        dialog_.Memo1.setText(status_);
    }

    TForm8& dialog_;
    std::string status_;
    bool statusPending_ = false;
    int offers_ = 0;
    Clock::time_point lastPump_ = Clock::now();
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
    completed = false;
    Timer1.setEnabled(false);
    scanCancel = false;
    if (!scanFolder.empty() && sourceList) {
        DialogScanHost host(*this);
        added = folio::ScanFolderTree(scanFolder, host);
    }
    completed = !scanCancel;
    close();
}

void TForm8::Button1Click() { scanCancel = true; }

// Every closing stops a running scan at its next test of the flag.
void TForm8::FormClose() { scanCancel = true; }
