#pragma once
// TForm7: the log window that lists the Output EXE files a conversion run did not build.
#include "forms/forms.h"

class TForm7 : public forms::Form {
public:
    TForm7();
    ~TForm7() override;

    forms::Label Label1;
    forms::Label Label2;
    forms::Label Label3;
    forms::Memo Memo1;
    forms::Button Button1;

    void Button1Click();
};
