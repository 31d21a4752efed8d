// Resource and command ids of quillet.exe.
#pragma once

// Numeric ids that tie the program's code to its compiled resources: the application icon, dialog
// templates, a bitmap, controls, menus and the commands that menus and buttons send. The values
// are grouped by kind, and a few of them repeat, either within one kind or across kinds.
#define IDI_QUILLET 128

#define IDD_ABOUTBOX 100
#define IDD_MAINDLG 129
#define IDD_IMDLG 201
#define IDD_BINDQQ 215
#define IDD_FAQ_ITEM_ADD 230
#define IDD_FAQ_SORT_ADD 231
// The knowledge manager, the empty child dialog of its panes and views, the floating list.
#define IDD_FAQ_MANAGER 260
#define IDD_FAQ_CHILD 261
#define IDD_FLOAT_FAQ_LIST 262

#define IDB_SEARCH_BUTTONS 205

#define IDC_STATUS_TEXT 1001
#define IDC_FAQ_ONECLICK 1003
#define IDC_FAQ_QUESTION 1005
#define IDC_FAQ_ANSWER 1006
#define IDC_BIND_NICK 1009
// 1009 here and 1010 below each name two controls; a dialog finds its controls by id, so a shared
// value only works while the two controls never sit in the same dialog.
#define IDC_SORT_NAME 1009
#define IDC_BIND_QQ 1010
#define IDC_FAQ_CATEGORY 1010
#define IDC_FAQ_ADD_CATEGORY 1015

#define IDR_TRAY_MENU 207
#define IDR_ONECLICK_MENU 208
#define IDR_MORE_MENU 218

#define ID_APP_ABOUT 57664
#define ID_KB_MANAGER 32778
#define ID_EXIT 32779
#define ID_NOTE_MANAGER 32780
#define ID_ADD_QUESTION 32782
#define ID_AUTORUN 32783
#define ID_NEW_CUSTOMER 32784
#define ID_FEEDBACK 32786
#define ID_HELP 32789
#define ID_ABOUT 32790
#define ID_TOOL_NOTEPAD 32794
#define ID_TOOL_CALC 32796
#define ID_TOOL_PAINT 32797
#define ID_TOOL_SEARCH 32799

#define ID_ONECLICK_ADD 2024
// The one-click range runs from 2025 to 3024 inclusive, 1000 ids, with the add command at 2024
// just outside it.
#define ID_ONECLICK_FIRST 2025
#define ID_ONECLICK_LAST 3024

#define ID_BTN_ONECLICK 21000
#define ID_BTN_MORE 21001
#define ID_BTN_KB 21002
#define ID_BTN_NOTE 21003
#define ID_BTN_USER 21004
#define ID_ABOUT_LINK 21005

// Customers, notes, reminders and the note manager.
#define IDD_USER_REMARK_INFO 202
#define IDD_REMARK_EDIT 203
// 207 is also IDR_TRAY_MENU; resources are looked up by type and id, so a dialog and a menu can
// share the value.
#define IDD_USER_LIST 207
#define IDD_USER_INFO 212
#define IDD_NOTIFY_FLASH 216
#define IDD_ADD_SORT 217
#define IDD_LEFT_USER_SORT 219
#define IDD_RIGHT_USER_LIST 220
#define IDD_RIGHT_USER_REMARK_LIST 222
#define IDD_REMARK_VIEW 223
#define IDD_TODAY 224
#define IDD_NOTIFY_REMARK 226
#define IDD_NOTIFY_TIME 227

// ---- The web-page dialog (widgets/html_dlg_win.h: CHtmlDlg::kTemplateId)
#define IDD_HTMLDLG 225
