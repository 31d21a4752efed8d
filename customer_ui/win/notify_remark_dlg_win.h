// CNotifyRemarkDlg: the pop-up of one due reminder, bottom right, topmost, not activated.
#pragma once

#include "app/win/dialog_win.h"
#include "store/reminder_queue.h"
#include "widgets/hyperlink_win.h"

#include <memory>

namespace quillet::customer {

class CNotifyRemarkDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 226;

    // Creates and shows the pop-up, which owns the entry and deletes itself when closed.
    static CNotifyRemarkDlg* Open(std::unique_ptr<ReminderEntry> entry);

    const ReminderEntry& Entry() const { return *entry_; }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onFinalMessage() override { delete this; }

private:
    explicit CNotifyRemarkDlg(std::unique_ptr<ReminderEntry> entry) : entry_(std::move(entry)) {}
    void onInit();
    void finished();
    void later();
    void close();

    std::unique_ptr<ReminderEntry> entry_;
    widgets::CMyHyperLink customerLink_;
    widgets::CMyHyperLink chatLink_;
};

} // namespace quillet::customer
