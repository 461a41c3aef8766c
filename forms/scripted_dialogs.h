#pragma once
// A stand-in for the person in front of the screen, for tests: it answers every dialog
// from answers queued beforehand and records what it was asked. A question with no queued
// answer is cancelled, as a user who closes the dialog would.
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "forms/dialogs.h"

namespace forms {

class ScriptedDialogs : public Dialogs {
public:
    // Installs itself for its lifetime.
    ScriptedDialogs() { installDialogs(this); }
    ~ScriptedDialogs() override { installDialogs(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Answers, used first queued, first used. nullopt / empty = the user cancels.
    std::deque<std::optional<std::filesystem::path>> folderAnswers;
    std::deque<std::vector<std::filesystem::path>> fileAnswers;
    std::deque<std::optional<FontChoice>> fontAnswers;
    std::deque<std::optional<COLORREF>> colorAnswers;

    // What was asked, in order.
    std::vector<std::string> messages;
    std::vector<std::string> folderPrompts;
    std::vector<OpenFileRequest> fileRequests;
    std::vector<FontChoice> fontRequests;    // the font each font dialog opened with
    std::vector<COLORREF> colorRequests;     // the colour each colour dialog opened with

    void showMessage(const std::string& text) override { messages.push_back(text); }

    std::optional<std::filesystem::path> browseForFolder(HWND, const std::string& prompt) override {
        folderPrompts.push_back(prompt);
        if (folderAnswers.empty()) return std::nullopt;
        auto answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    }

    std::vector<std::filesystem::path> openFiles(HWND, const OpenFileRequest& request) override {
        fileRequests.push_back(request);
        if (fileAnswers.empty()) return {};
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }

    std::optional<FontChoice> chooseFont(HWND, const FontChoice& initial) override {
        fontRequests.push_back(initial);
        if (fontAnswers.empty()) return std::nullopt;
        auto answer = fontAnswers.front();
        fontAnswers.pop_front();
        return answer;
    }

    std::optional<COLORREF> chooseColor(HWND, COLORREF initial) override {
        colorRequests.push_back(initial);
        if (colorAnswers.empty()) return std::nullopt;
        auto answer = colorAnswers.front();
        colorAnswers.pop_front();
        return answer;
    }
};

}  // namespace forms
