#pragma once
// The application object: initialisation, title, the forms that live for the whole run,
// the main message loop and the message pump that long operations call.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/form.h"

namespace forms {

class Application {
public:
    Application() = default;
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Common controls v6 classes, per-monitor DPI awareness, OLE for the shell dialogs.
    void initialize();
    bool initialized() const { return initialized_; }

    std::string title;

    // Creates a form that lives until shutdown(). The first form created is the main form.
    template <class T, class... Args>
    T& createForm(Args&&... args) {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *form;
        forms_.push_back(std::move(form));
        if (!mainForm_) mainForm_ = &ref;
        return ref;
    }
    Form* mainForm() const { return mainForm_; }
    void setMainForm(Form* form) { mainForm_ = form; }

    // Shows the main form and runs the message loop until the main form closes.
    int run();
    // Handles every message waiting in the queue, then returns.
    void processMessages();
    // Waits for one message and handles it; false once the program is ending.
    bool handleMessage();
    // Ends the message loop (posts the quit message).
    void terminate();
    // True once the quit message has been taken from the queue.
    bool terminated() const { return terminated_; }

    // Destroys the forms, last created first.
    void shutdown();

private:
    bool dispatch(MSG& msg);

    bool initialized_ = false;
    bool oleInitialized_ = false;
    bool terminated_ = false;
    int exitCode_ = 0;
    Form* mainForm_ = nullptr;
    std::vector<std::unique_ptr<Form>> forms_;
};

// The program's one application object.
Application& application();

}  // namespace forms
