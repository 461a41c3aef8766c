#pragma once
// A top-level window: caption, client size, border, centring, font, and the modal loop.
#include <functional>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/font.h"

namespace forms {

class MainMenu;
class Button;

enum class BorderStyle { FixedSingle, Dialog, Sizeable };

enum BorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

// Results of a modal showing; the values of the Win32 dialog results.
enum ModalResult : int {
    mrNone = 0,
    mrOk = IDOK,
    mrCancel = IDCANCEL,
    mrAbort = IDABORT,
    mrRetry = IDRETRY,
    mrIgnore = IDIGNORE,
    mrYes = IDYES,
    mrNo = IDNO,
};

struct FormCreateArgs {
    std::string caption{};
    // Client area in 96-DPI pixels; when 0, `width` and `height` give the outer size.
    int clientWidth = 0;
    int clientHeight = 0;
    int width = 0;
    int height = 0;
    BorderStyle border = BorderStyle::Sizeable;
    unsigned borderIcons = biSystemMenu | biMinimize | biMaximize;
    bool centred = true;
    FontDesc font = defaultFontDesc();
    // Owner window; null takes the application's main form (none for the main form itself).
    HWND owner = nullptr;
};

class Form : public Control {
public:
    Form() = default;
    ~Form() override;

    void create(const FormCreateArgs& args);

    void show();
    void hide();
    // Closing: runs OnClose; a modal form then ends its loop with mrCancel, the main form
    // ends the application, any other form is hidden.
    void close();
    // Shows the form with every other window of the program disabled and runs a message
    // loop until a modal result is set (closing gives mrCancel). Returns that result.
    int showModal();
    // Shows the form modally, as showModal does, and runs `work` once it is on screen in
    // place of waiting for a result: the work handles the messages it needs itself. Returns
    // the modal result, mrCancel when the work set none.
    int showModalWhile(const std::function<void()>& work);
    bool isModal() const { return modal_; }
    int modalResult() const { return modalResult_; }
    void setModalResult(int result);

    void setMenu(MainMenu* menu);
    MainMenu* menu() const { return menu_; }
    void setDefaultButton(Button* button) { defaultButton_ = button; }

    HFONT fontHandle() const { return font_.get(); }
    int currentDpi() const { return dpi_; }
    // Client size in 96-DPI pixels.
    void setClientSize(int width, int height);

    std::function<void()> onShow;      // before the form becomes visible
    std::function<void()> onActivate;  // the form became the active window
    std::function<void()> onClose;     // the form is being closed (never refused)
    std::function<void()> onDestroy;   // the window is being destroyed

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    // Forms that handle OnDestroy call this first in their destructor, while their
    // controls and state still exist.
    void destroyHandle();

private:
    friend class Control;
    class ModalScope;
    void registerControl(Control* control);
    void unregisterControl(Control* control);
    void centre();
    void applyClientSize();
    void changeDpi(int dpi, const RECT* suggested);

    FormCreateArgs args_;
    Font font_;
    int dpi_ = 96;
    bool modal_ = false;
    bool closeNotified_ = false;
    int modalResult_ = mrNone;
    MainMenu* menu_ = nullptr;
    Button* defaultButton_ = nullptr;
    std::vector<Control*> controls_;
};

}  // namespace forms
