/*
 * Builds a menu bar of drop-down menus and their items, giving each entry a command id from one
 * counter shared by every MainMenu, so ids never repeat within the process. A command id coming
 * back from Windows is matched by find and run by dispatch.
 */
#include "forms/menu.h"

namespace forms {

namespace {
// The counter is file-wide, not per menu, so two forms' menus cannot hand out the same id.
UINT nextMenuId = 1000;
}

MainMenu::MainMenu() : bar_(CreateMenu()) {}

MainMenu::~MainMenu() = default;  // DestroyMenu on the bar destroys its drop-downs

MenuItem& MainMenu::addMenu(const std::string& caption) {
    auto item = std::make_unique<MenuItem>();
    item->caption = caption;
    item->id_ = nextMenuId++;
    item->popup_ = CreatePopupMenu();
    AppendMenuW(bar_.get(), MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(item->popup_), wide(caption).c_str());
    menus_.push_back(std::move(item));
    // Items are held through unique_ptr, so the returned reference stays valid as later menus are
    // appended.
    return *menus_.back();
}

MenuItem& MainMenu::addItem(MenuItem& menu, const std::string& caption, std::function<void()> onClick) {
    auto item = std::make_unique<MenuItem>();
    item->caption = caption;
    item->onClick = std::move(onClick);
    item->id_ = nextMenuId++;
    AppendMenuW(menu.popup_, MF_STRING, item->id_, wide(caption).c_str());
    menu.items_.push_back(std::move(item));
    return *menu.items_.back();
}

// Searches two levels only: the drop-downs and their direct items; items' own items_ are not
// looked at.
MenuItem* MainMenu::find(UINT id) const {
    for (const auto& menu : menus_) {
        if (menu->id_ == id) return menu.get();
        for (const auto& item : menu->items_)
            if (item->id_ == id) return item.get();
    }
    return nullptr;
}

bool MainMenu::dispatch(UINT id) {
    MenuItem* item = find(id);
    // False lets the caller pass an unknown command id on to other handling.
    if (!item) return false;
    item->click();
    return true;
}

}  // namespace forms
