// The Convert command of the main window, with the output folder field, its picker and the
// button that opens the output folder.
#include <filesystem>
#include <system_error>

#include <windows.h>
#include <shellapi.h>

#include "app/main_window_win.h"
#include "convert/conversion_run.h"
#include "convert/failure_log_win.h"
#include "convert/workcompress_win.h"
#include "platform/text.h"

namespace {

// The shell gets the folder itself as the file to explore: no command line is put together
// from the field's text, so no character in a folder name can change what is started.
void exploreFolder(const std::filesystem::path& folder) {
    (void)ShellExecuteW(nullptr, L"explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

void TForm1::wireDriverCommands() {
    openFolder = exploreFolder;
    Button1.onClick = [this] { Button1Click(); };
    SpeedButton2.onClick = [this] { SpeedButton2Click(); };
    Button6.onClick = [this] { Button6Click(); };
}

void TForm1::SpeedButton2Click() {
    const auto picked = pickFolder("Please select EXE output folder");
    if (!picked) return;
    Edit2.setText(folio::WithOneTrailingSeparator(folio::utf8FromPath(*picked)));
}

void TForm1::Button6Click() {
    if (openFolder) openFolder(folio::pathFromUtf8(Edit2.text()));
}

void TForm1::Button1Click() {
    forms::Dialogs& dialogs = forms::dialogs();
    if (imageWatermarkMissing()) {
        dialogs.showMessage("Please select watermark image!");
        showWatermarkImageField();
        return;
    }
    if (ListView1.itemCount() == 0) {
        dialogs.showMessage("Please select the PDF source file!");
        bitb1Click();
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
    std::vector<std::string> sources;
    for (int i = 0; i < sourceList.Count(); ++i) sources.push_back(sourceList.Entry(i));

    // One Cancel click ends the whole run, whenever it comes while the dialog is up.
    Form2->StartBatch();
    const folio::RunResult run = folio::RunConversion(
        sources, outputFolder, CheckBox1.checked(), [this](const std::string& source, const std::string& output) {
            currentSourcePath = folio::pathFromUtf8(source);
            currentOutputPath = folio::pathFromUtf8(output);
            Form2->progress.cancel = false;
            Form2->showModal();
            const folio::BuildOutcome& outcome = Form2->lastOutcome();
            return folio::BuildReport{Form2->progress.cancel || Form2->batchCancelled(), outcome.built, outcome.reason};
        });
    currentSourcePath = folio::pathFromUtf8(run.lastSource);
    currentOutputPath = folio::pathFromUtf8(run.lastOutput);
    if (run.cancelled) return;

    if (!run.failures.empty()) {
        Form7->Memo1.setLines(folio::FailureLines(run));
        Form7->showModal();
    } else {
        dialogs.showMessage("Convert finished!");
    }
    Button6.setEnabled(true);
}
