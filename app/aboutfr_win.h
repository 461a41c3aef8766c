#pragma once
// Tform4 (unit aboutfr): the about box, made for one showing and destroyed afterwards.
#include <functional>
#include <string>

#include "forms/forms.h"

class Tform4 : public forms::Form {
public:
    // openLink opens the mail and web links (the same requests the main menu makes).
    explicit Tform4(std::function<void(const std::string&)> openLink);
    ~Tform4() override;

    forms::Panel Panel1;
    forms::Image ProgramIcon;
    forms::Label ProductName;
    forms::Label Version;
    forms::Label Copyright;
    forms::Label Label3;   // "Email:"
    forms::Label Comments; // the support address
    forms::Label Label4;   // "Web Site:"
    forms::Label Label5;   // the web host
    forms::Label Label6;   // rights and years
    forms::Button OKButton;

    void CommentsClick();
    void Label5Click();

private:
    std::function<void(const std::string&)> openLink_;
};
