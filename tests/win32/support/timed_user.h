#pragma once
// A user who acts while a modal window runs its own message loop: every few milliseconds
// the test's action is given a turn (from a thread timer, so it runs inside whichever loop
// is pumping), until it reports that it has acted.
#include <functional>
#include <map>
#include <utility>

#include "forms/win.h"

namespace testsupport {

class TimedUser {
public:
    // `act` returns true once it has done its part; it is not called again after that.
    explicit TimedUser(std::function<bool()> act) : act_(std::move(act)) {
        timer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &TimedUser::tick);
        users()[timer_] = this;
    }
    ~TimedUser() {
        KillTimer(nullptr, timer_);
        users().erase(timer_);
    }
    TimedUser(const TimedUser&) = delete;
    TimedUser& operator=(const TimedUser&) = delete;

    bool acted() const { return acted_; }

private:
    // Several users may act at once (one closes a window that another one's action opens).
    static std::map<UINT_PTR, TimedUser*>& users() {
        static std::map<UINT_PTR, TimedUser*> all;
        return all;
    }
    static void CALLBACK tick(HWND, UINT, UINT_PTR timer, DWORD) {
        auto found = users().find(timer);
        if (found == users().end()) return;
        TimedUser* user = found->second;
        if (user->acted_ || user->busy_) return;
        user->busy_ = true;  // the action may pump messages itself
        user->acted_ = user->act_();
        user->busy_ = false;
    }

    std::function<bool()> act_;
    UINT_PTR timer_ = 0;
    bool acted_ = false;
    bool busy_ = false;
};

}  // namespace testsupport
