#pragma once
// The main menu of a form: drop-down menus with items and click handlers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/win.h"
#include "platform/handles.h"

namespace forms {

class Form;

class MenuItem {
public:
    std::string caption;
    std::function<void()> onClick;

    UINT id() const { return id_; }
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }
    // Runs the item's action as a click on it does.
    void click() { if (onClick) onClick(); }

private:
    friend class MainMenu;
    UINT id_ = 0;
    HMENU popup_ = nullptr;  // drop-down of a top-level item, owned by the menu bar
    std::vector<std::unique_ptr<MenuItem>> items_;
};

class MainMenu {
public:
    MainMenu();
    ~MainMenu();
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    // A drop-down menu on the bar.
    MenuItem& addMenu(const std::string& caption);
    // An item at the end of a drop-down menu.
    MenuItem& addItem(MenuItem& menu, const std::string& caption, std::function<void()> onClick = {});
    // The item with that command id, or null.
    MenuItem* find(UINT id) const;
    // Runs the item with that command id; false when there is none.
    bool dispatch(UINT id);

    HMENU handle() const { return bar_.get(); }
    const std::vector<std::unique_ptr<MenuItem>>& menus() const { return menus_; }

private:
    MenuHandle bar_;
    std::vector<std::unique_ptr<MenuItem>> menus_;
};

}  // namespace forms
