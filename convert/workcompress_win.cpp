#include "convert/workcompress_win.h"

#include <memory>

#include "convert/stub_writer.h"
#include "platform/system.h"

class TForm2::Observer : public folio::BuildObserver {
public:
    explicit Observer(TForm2& dialog) : dialog_(dialog) {}

    void stage(folio::BuildStage stage, const std::string& text) override {
        // A Cancel click belongs to the batch: the builder clears the build's flag at its
        // start, so a click that came before then is carried over here.
        dialog_.takeBatchCancel();
        if (dialog_.stageWatch) dialog_.stageWatch(stage, false);
        handle(stage, text);
        if (dialog_.stageWatch) dialog_.stageWatch(stage, true);
    }

private:
    void handle(folio::BuildStage stage, const std::string& text) {
        switch (stage) {
        case folio::BuildStage::Preparing:
            dialog_.Label2.setText(text.empty() ? "preparing.." : text);
            dialog_.processMessages();
            break;
        case folio::BuildStage::Named:
            dialog_.Label2.setText(text);
            dialog_.Label2.setWidth(345);
            break;
        case folio::BuildStage::MaximumSet:
            dialog_.ProgressBar1.setPosition(0);
            dialog_.ProgressBar1.setMax(dialog_.progress.progressMaximum);
            break;
        // The pauses between the steps keep their lengths, but messages are handled during
        // them, so a Cancel click is seen whatever the size of the document.
        case folio::BuildStage::BeforeDocument:
        case folio::BuildStage::BeforeArchive:
        case folio::BuildStage::BeforeTrailer:
            dialog_.waitHandlingMessages(100);
            break;
        case folio::BuildStage::BeforeCleanup:
            dialog_.waitHandlingMessages(10);
            break;
        case folio::BuildStage::BeforeCommit:
            dialog_.processMessages();
            break;
        case folio::BuildStage::Finished:
            dialog_.Label2.setText("");
            break;
        }
    }

    TForm2& dialog_;
};

TForm2::TForm2() : progress(this) {
    create({.caption = "工作…",
            .clientWidth = 365,
            .clientHeight = 93,
            .border = forms::BorderStyle::Dialog,
            .borderIcons = 0,
            .centred = true,
            .font = forms::FontDesc{.face = "MS Sans Serif", .height = -11, .charset = GB2312_CHARSET}});
    Label2.create(*this, {.bounds = {16, 8, 0, 0}});
    ProgressBar1.create(*this, {.bounds = {16, 24, 281, 16}, .smooth = true, .max = 0});
    Label1.create(*this, {.bounds = {303, 27, 0, 0}});
    Button1.create(*this, {.caption = "取消", .bounds = {152, 50, 75, 25}});
    Button1.onClick = [this] { Button1Click(); };

    // One viewer stub for every build: inflated at the first, and the icon applied to it in
    // memory once per icon file instead of rewriting each output's resources.
    auto stubs = std::make_shared<folio::StubWriter>([] { return folio::ownResource("exefile", "head"); });
    environment.extractStub = [stubs](const std::filesystem::path& output) { return stubs->extract(output); };
    environment.replaceIcon = [stubs](const std::filesystem::path& exe, const std::filesystem::path& icon) {
        return stubs->replaceIcon(exe, icon);
    };
}

TForm2::~TForm2() { destroyHandle(); }

const folio::BuildOutcome& TForm2::run(const folio::BuildRequest& request) {
    progress.cancel = false;
    // The build starts from this call, once the dialog is on screen: activating the dialog
    // again while it builds (the user clicking back to it) starts nothing.
    showModalWhile([&] {
        ResetProgress();
        BuildOutput(request);
    });
    return lastOutcome_;
}

void TForm2::ResetProgress() {
    processMessages();
    ProgressBar1.setPosition(0);
    progress.reset();
    Label1.setText("");
    Label2.setText("");
}

void TForm2::Button1Click() {
    progress.cancel = true;
    batchCancelled_ = true;
}

LRESULT TForm2::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CLOSE:
        Button1Click();
        return 0;
    case WM_COMMAND:
        // Esc reaches a dialog as the command IDCANCEL.
        if (LOWORD(wp) == IDCANCEL && (lp == 0 || reinterpret_cast<HWND>(lp) != Button1.hwnd())) {
            Button1Click();
            return 0;
        }
        break;
    default:
        break;
    }
    return Form::windowProc(msg, wp, lp);
}

void TForm2::StartBatch() { batchCancelled_ = false; }

void TForm2::takeBatchCancel() {
    if (batchCancelled_) progress.cancel = true;
}

void TForm2::waitHandlingMessages(unsigned milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        processMessages();
        if (progress.cancel) return;  // nothing is left to wait for
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

void TForm2::BuildOutput(const folio::BuildRequest& request) {
    Observer observer(*this);
    lastOutcome_ = folio::BuildOutput(request, progress, observer, environment);
    close();
}

int TForm2::barPosition() const { return ProgressBar1.position(); }

void TForm2::showProgress(int position, const std::string& percentText) {
    ProgressBar1.setPosition(position);
    Label1.setText(percentText);
}

void TForm2::processMessages() {
    forms::application().processMessages();
    takeBatchCancel();
}
