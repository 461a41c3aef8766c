#pragma once
// The source list of the Convert page: the documents to convert, the commands that fill
// and empty the list, files and folders dropped on it, and the folder scan dialog.
#include <filesystem>
#include <vector>

#include "forms/forms.h"
#include "sources/source_list_win.h"

class TForm8;

class SourceListPanel {
public:
    // `window` is the window the page sits in: the owner of the file and folder pickers.
    explicit SourceListPanel(forms::Form& window) : window_(window) {}
    SourceListPanel(const SourceListPanel&) = delete;
    SourceListPanel& operator=(const SourceListPanel&) = delete;

    // Makes the controls on the page and connects their handlers.
    void create(forms::TabSheet& page);

    forms::Label Label1;
    forms::ListView ListView1;
    forms::Button bitb1;
    forms::Button bitb2;
    forms::Button BitBtn9;
    forms::Button bitb3;
    forms::Button bitb4;
    forms::OpenFileRequest OpenDialog1;
    // The source list as the commands and the folder scan use it (ListView1's rows).
    ListViewSourceList sourceList{ListView1};
    // The folder scan dialog, created at start-up after the main window.
    TForm8* Form8 = nullptr;

    void bitb1Click();
    void bitb2Click();
    void BitBtn9Click();
    bool scanFolderTree(const std::filesystem::path& folder);  // the folder scan dialog on one tree
    void bitb3Click();
    void bitb4Click();
    void ListView1DblClick();
    // Files and folders dropped on the list: PDF files as Add files adds them, folders as
    // Add folder with subfolders scans them; anything else is ignored.
    void ListView1DropFiles(const std::vector<std::filesystem::path>& dropped);
    void UpdateButtons();

private:
    forms::Form& window_;
};
