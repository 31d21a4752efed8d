// Helpers of the customer and note windows.
#include "customer_ui/win/dialog_helpers_win.h"

#include "app/win/dialog_win.h"
#include "platform/text.h"
#include "server/server_contact.h"
#include "server/web_links.h"
#include "skin/skin_ids.h"

namespace quillet::customer::win {

// The length is asked for first, and the buffer gets one extra wide character for the terminator.
// The string is then cut to the count GetWindowTextW reports, so a missing control, an empty one
// or a failed read all give an empty string.
std::wstring controlText(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    const int n = control ? ::GetWindowTextLengthW(control) : 0;
    if (n <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    const int got = ::GetWindowTextW(control, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

void setControlText(HWND dialog, int id, const std::wstring& text) {
    ::SetDlgItemTextW(dialog, id, text.c_str());
}

bool isChecked(HWND dialog, int id) {
    return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void setChecked(HWND dialog, int id, bool on) {
    ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// When the picker holds no valid value, or the call fails, the current local time is used instead.
// The SYSTEMTIME fields are then copied one to one.
LocalTime pickerTime(HWND dialog, int id) {
    SYSTEMTIME st{};
    if (DateTime_GetSystemtime(::GetDlgItem(dialog, id), &st) != GDT_VALID) {
        ::GetLocalTime(&st);
    }
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.dayOfWeek = st.wDayOfWeek;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    return t;
}

// Each field is cast to WORD and the value is always set as GDT_VALID.
void setPickerTime(HWND dialog, int id, const LocalTime& t) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.year);
    st.wMonth = static_cast<WORD>(t.month);
    st.wDayOfWeek = static_cast<WORD>(t.dayOfWeek);
    st.wDay = static_cast<WORD>(t.day);
    st.wHour = static_cast<WORD>(t.hour);
    st.wMinute = static_cast<WORD>(t.minute);
    st.wSecond = static_cast<WORD>(t.second);
    DateTime_SetSystemtime(::GetDlgItem(dialog, id), GDT_VALID, &st);
}

// A message with null text shows nothing and returns 0. Otherwise MB_OK gets MB_ICONINFORMATION or
// MB_ICONERROR from the icon, and None adds no icon.
int showMessage(HWND owner, const Message& message) {
    if (!message) {
        return 0;
    }
    UINT flags = MB_OK;
    if (message.icon == MessageIcon::Information) {
        flags |= MB_ICONINFORMATION;
    } else if (message.icon == MessageIcon::Error) {
        flags |= MB_ICONERROR;
    }
    return quillet::win::messageBox(owner, message.text, flags);
}

bool askYesNo(HWND owner, const wchar_t* text) {
    return quillet::win::messageBox(owner, text, MB_YESNO) == IDYES;
}

// The two list setups differ only in the second row metric: 64 here, 48 for customers.
void setUpNoteList(widgets::CMetaListBox& list, int listId) {
    list.SetSkinPart(skin::kProgramClass, skin::kGeneralListPart, true, false);
    list.SetRowMetrics(24, 64);
    list.SetNotify(true);
    list.SetListId(listId);
}

void setUpCustomerList(widgets::CMetaListBox& list, int listId) {
    list.SetSkinPart(skin::kProgramClass, skin::kGeneralListPart, true, false);
    list.SetRowMetrics(24, 48);
    list.SetNotify(true);
    list.SetListId(listId);
}

// GetWindowRect gives screen coordinates. MapWindowPoints with a null source treats the RECT as
// two POINTs and converts both corners to the dialog's client coordinates. A missing control gives
// an all-zero rectangle.
RECT childRect(HWND dialog, int id) {
    RECT r{};
    HWND control = ::GetDlgItem(dialog, id);
    if (control) {
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

// TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tip see the control's
// mouse messages itself, so the dialog relays nothing. The tip is created owned by the dialog. If
// creation fails, no tip is added.
void addToolTip(HWND dialog, int id, const wchar_t* text) {
    HWND tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog,
                                 nullptr, quillet::win::moduleInstance(), nullptr);
    if (!tip) {
        return;
    }
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = dialog;
    info.uId = reinterpret_cast<UINT_PTR>(::GetDlgItem(dialog, id));
    info.lpszText = const_cast<wchar_t*>(text);
    ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

// The function-local static loads the library on the first call only, and it is never freed.
void loadRichEdit() {
    static HMODULE module = ::LoadLibraryW(L"RICHED20.DLL");
    (void)module;
}

// The lambda runs once per process through the static's initialisation and registers the date
// picker and list view classes; later calls do nothing.
void initCommonControls() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES | ICC_LISTVIEW_CLASSES};
        return ::InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)done;
}

// A null handle is never entered, but removal takes any handle.
void registerWindow(HWND window) {
    if (window) {
        quillet::win::app().openWindows.insert(window);
    }
}

void unregisterWindow(HWND window) {
    quillet::win::app().openWindows.erase(window);
}

void openQqChat(const std::wstring& qq) {
    // Only the number's digits and letters go into the address.
    std::string number;
    // For example, L" 123-45 " becomes "12345". Each kept character is ASCII, so narrowing it to
    // char keeps its value.
    for (const wchar_t c : qq) {
        if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) {
            number += static_cast<char>(c);
        }
    }
    openUrl(qqChatUrl(number));
}

} // namespace quillet::customer::win
