// The Convert command of the Convert page: one Output EXE for every listed document, each
// built in the progress dialog, with the failures listed at the end.
#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "convert/conversion_run.h"
#include "convert/convert_page_win.h"
#include "convert/failure_log_win.h"
#include "convert/workcompress_win.h"
#include "platform/text.h"

void ConvertPage::Button1Click() {
    forms::Dialogs& dialogs = forms::dialogs();
    if (host_.imageWatermarkMissing()) {
        dialogs.showMessage("Please select watermark image!");
        host_.showWatermarkImageField();
        return;
    }
    if (sources.ListView1.itemCount() == 0) {
        dialogs.showMessage("Please select the PDF source file!");
        sources.bitb1Click();
        return;
    }
    const std::string outputFolder = Edit2.text();
    std::error_code error;
    if (!std::filesystem::is_directory(folio::pathFromUtf8(outputFolder), error)) {
        dialogs.showMessage("Please select the EXE output folder!");
        SpeedButton2Click();
        return;
    }
    if (!Form2 || !Form7) return;

    // Taken once: the modal progress dialog keeps this window, and so the list, unchanged.
    std::vector<std::string> documents;
    for (int i = 0; i < sources.sourceList.Count(); ++i) documents.push_back(sources.sourceList.Entry(i));

    // One Cancel click ends the whole run, whenever it comes while the dialog is up.
    Form2->StartBatch();
    const bool autorun = CheckBox1.checked();
    folio::BatchObserver quiet;
    const std::atomic<bool> noStop{false};  // the dialog's Cancel ends the run through its build
    const folio::BatchResult run = folio::RunBatch(
        folio::PlanOutputs(documents, outputFolder, autorun), autorun, 1, noStop,
        [this](const folio::PlannedOutput& planned) {
            currentSourcePath = folio::pathFromUtf8(planned.source);
            currentOutputPath = folio::pathFromUtf8(planned.output);
            const folio::BuildOutcome& outcome = Form2->run(currentRequest());
            return folio::BuildReport{Form2->progress.cancel || Form2->batchCancelled(), outcome.built, outcome.status};
        },
        quiet);
    currentSourcePath = folio::pathFromUtf8(run.lastSource);
    currentOutputPath = folio::pathFromUtf8(run.lastOutput);
    if (run.cancelled) return;

    if (!run.failed.empty()) {
        Form7->Memo1.setLines(folio::FailureLines(run));
        Form7->showModal();
    } else {
        dialogs.showMessage("Convert finished!");
    }
    Button6.setEnabled(true);
}
