// What the customer and note windows share: control texts, pickers, messages, note lists.
#pragma once

#include "app/win/app_context_win.h"
#include "customer_ui/customer_forms.h"
#include "widgets/meta_list_box_win.h"

#include <windows.h>
// (needs the declarations of windows.h)
#include <commctrl.h>

#include <string>

namespace quillet::customer::win {

std::wstring controlText(HWND dialog, int id);
void setControlText(HWND dialog, int id, const std::wstring& text);
bool isChecked(HWND dialog, int id);
void setChecked(HWND dialog, int id, bool on);

// A date and time picker's value, and setting it.
LocalTime pickerTime(HWND dialog, int id);
void setPickerTime(HWND dialog, int id, const LocalTime& time);

// A check's or a save's message box, with its icon; the box's answer.
int showMessage(HWND owner, const Message& message);
// A question with Yes and No and no icon: true on Yes.
bool askYesNo(HWND owner, const wchar_t* text);

// A note or customer list as these windows set it up (expanded group, skin of the lists).
void setUpNoteList(widgets::CMetaListBox& list, int listId);
void setUpCustomerList(widgets::CMetaListBox& list, int listId);
// An expanded group with its header text.
inline widgets::MetaListGroup makeGroup(int id, std::wstring name) {
    widgets::MetaListGroup group;
    group.id = id;
    group.name = std::move(name);
    return group;
}

// The rectangle of a control in its dialog's client coordinates.
RECT childRect(HWND dialog, int id);

// A tool tip over a dialog's control (destroyed with the dialog).
void addToolTip(HWND dialog, int id, const wchar_t* text);

// Rich edit 2.0 ("RichEdit20W"), loaded once per process before a dialog that holds one.
void loadRichEdit();
// Date pickers and the list view.
void initCommonControls();

// Enters a modeless window in the registry of open windows / takes it out.
void registerWindow(HWND window);
void unregisterWindow(HWND window);

// QQ's web chat with this number.
void openQqChat(const std::wstring& qq);

} // namespace quillet::customer::win
