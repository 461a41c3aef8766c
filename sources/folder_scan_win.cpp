#include "sources/folder_scan_win.h"

#include <chrono>

#include "sources/folder_scan.h"

namespace {

// The scan's view of the dialog: its status line, its message pump and its Cancel flag.
//
// The walk offers to pump messages before every entry and around every append. Taking
// every offer costs several times the walk itself (each pump is a round trip to the window
// system), and showing every found row costs more still (the list redraws, the scroll bar
// moves), so: the first offers of a scan, which cover a small folder's entries, are all
// taken, and after them messages are pumped when 16 ms have passed since the last pump,
// with the status line naming the folder entered last. The rows found since the last showing
// are shown at most every 250 ms; they count in the list as soon as they are appended.
// Cancel, the title bar's close and every other message wait at most 16 ms.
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
        } else {
            // Reading the clock costs about as much as listing an entry: it is read every
            // few dozen offers, a fraction of a millisecond apart.
            if (++sinceClock_ < kOffersPerClock) return;
            sinceClock_ = 0;
            if (Clock::now() - lastPump_ < kPumpBudget) return;
        }
        showStatus();
        if (Clock::now() - lastShown_ >= kShowBudget) {
            list().HoldDisplay(false);
            list().HoldDisplay(true);
            lastShown_ = Clock::now();
        }
        forms::application().processMessages();
        lastPump_ = Clock::now();
    }
    bool cancelled() const override { return dialog_.scanCancel; }
    folio::SourceList& list() override { return *dialog_.sourceList; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kEveryOffer = 2000;  // about the first thousand entries
    static constexpr int kOffersPerClock = 64;
    static constexpr auto kPumpBudget = std::chrono::milliseconds(16);
    // Showing new rows moves the list's scroll bar and redraws it, which costs about as much
    // as 16 ms of walking: four times a second is enough to watch the list grow.
    static constexpr auto kShowBudget = std::chrono::milliseconds(250);

    void showStatus() {
        if (!statusPending_) return;
        statusPending_ = false;
        dialog_.Memo1.setText(status_);
    }

    TForm8& dialog_;
    std::string status_;
    bool statusPending_ = false;
    int offers_ = 0;
    int sinceClock_ = 0;
    Clock::time_point lastPump_ = Clock::now();
    Clock::time_point lastShown_ = Clock::now();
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
