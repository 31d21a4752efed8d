// The hidden main window: tray icon and menu, the follow timer, start-up work and exit.
#pragma once

#include "app/win/dialog_win.h"
#include "app/win/message_loop_win.h"
#include "app/win/tray_icon_win.h"
#include "platform/win/handles_win.h"

#include <memory>
#include <thread>

namespace quillet::win {

class ImDialog;

class MainDialog : public Dialog, public MessageFilter, public IdleHandler {
public:
    // Reminders due, posted by the reminder worker: wParam owns a ReminderEntry.
    static constexpr UINT kReminderDue = WM_APP + 1007;
    static constexpr UINT_PTR kFollowTimer = 1;
    static constexpr UINT_PTR kWorkersTimer = 2;
    static constexpr UINT_PTR kWelcomeTimer = 3;

    MainDialog();
    ~MainDialog() override;

    HWND create() { return createModeless(nullptr, 129); }

    bool preTranslateMessage(MSG& msg) override;
    bool onIdle(int) override { return false; }

    // Ends the reminder worker (after the store's stop event is signalled).
    void joinWorkers();
    // The commands the panel shares with the tray menu.
    bool onSharedCommand(UINT id, HWND activeOwner);
    // The answer dialog over `owner` with an empty question; on OK the answer is stored (and
    // joins the one-click list when its box is ticked). The new item's id, or -1.
    int addAnswer(HWND owner, int importantType);
    ImDialog& panel() { return *panel_; }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onInitDialog();
    void onTimer(UINT_PTR id);
    void onTrayEvent(WPARAM id, LPARAM event);
    void showTrayMenu();
    void followTick();
    void startWorkers();
    void onReminderDue(WPARAM entry);
    void exitProgram();
    void hideAway();

    std::unique_ptr<ImDialog> panel_;
    TrayIcon tray_;
    UniqueIcon bigIcon_;
    UniqueIcon smallIcon_;
    std::thread reminderWorker_;
};

} // namespace quillet::win
