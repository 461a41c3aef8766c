#pragma once
// TForm8: the window of the folder scan, which searches a folder tree for PDF files while
// staying responsive and cancellable.
#include <string>

#include "forms/forms.h"
#include "sources/source_list.h"

class TForm8 : public forms::Form {
public:
    TForm8();
    ~TForm8() override;

    forms::Memo Memo1;  // status: the folder being searched
    forms::Button Button1;
    forms::Timer Timer1{100, false};

    std::string scanFolder;                    // set by the caller before each showing
    folio::SourceList* sourceList = nullptr;   // where found documents go; set by the caller
    bool scanCancel = false;
    bool added = false;                        // the last scan appended at least one entry
    bool completed = false;                    // the last scan went through its whole tree

    void Timer1Timer();
    void Button1Click();
    void FormClose();
};
