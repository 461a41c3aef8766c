#pragma once
// TForm2 (unit workcompress): the modal progress dialog in which each Output EXE is built.
// It carries the state the driver, the builder and the packer share during a build.
#include <functional>

#include "convert/output_builder.h"
#include "format/progress.h"
#include "forms/forms.h"

class TForm2 : public forms::Form, public folio::ProgressView {
public:
    TForm2();
    ~TForm2() override;

    forms::Label Label2;
    forms::ProgressBar ProgressBar1;
    forms::Label Label1;
    forms::Button Button1;

    // Shows the dialog modally and builds the request's output in it: the counters are
    // reset once the dialog is on screen, the build runs, and the dialog closes itself when
    // it is over. The driver calls this once per document with the request of that moment.
    const folio::BuildOutcome& run(const folio::BuildRequest& request);

    // Cancel flag and progress counters; the result flags are in lastOutcome().
    folio::BuildProgress progress;
    // Where the stub comes from and how the icon is replaced.
    folio::BuildEnvironment environment = folio::BuildEnvironment::platformDefault();
    // What the last build did: stub written, build result, its working folder, an unexpected error.
    const folio::BuildOutcome& lastOutcome() const { return lastOutcome_; }
    // Told of every builder stage before the dialog handles it and again after (done),
    // for measuring where a build's time goes; empty in the program.
    std::function<void(folio::BuildStage stage, bool done)> stageWatch;

    // Cancel clicks count for the whole batch: the driver clears this once when a run starts,
    // and no build clears it, so a click at any moment while the dialog is up is never lost.
    void StartBatch();
    bool batchCancelled() const { return batchCancelled_; }
    // Copies a batch cancel into the build's Cancel flag.
    void takeBatchCancel();
    // Waits the given time while handling window messages; ends early once cancelled.
    void waitHandlingMessages(unsigned milliseconds);

    void ResetProgress();
    void Button1Click();
    void BuildOutput(const folio::BuildRequest& request);

    // ProgressView
    int barPosition() const override;
    void showProgress(int position, const std::string& percentText) override;
    void processMessages() override;

protected:
    // Esc and the close the window manager puts in the title bar stop the batch as Cancel
    // does; the dialog closes itself once the build has ended.
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    class Observer;

    folio::BuildOutcome lastOutcome_;
    bool batchCancelled_ = false;
};
