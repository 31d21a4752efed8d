; Installer of Quillet: per user, /S and /D= honoured, the operator's data kept.

; Built by the project's CMake with makensis (64-bit, Unicode).
; Defines from the build: QUILLET_VERSION, QUILLET_OUTFILE, QUILLET_REFETCHER, QUILLET_DB,
; QUILLET_EXIT_COMMAND (the tray menu's "退出" command id) and, when those exist in the build,
; QUILLET_EXE, QUILLET_SKIN_DLL, QUILLET_KB_EXE and QUILLET_ICON.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS all

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!ifndef QUILLET_VERSION | QUILLET_OUTFILE | QUILLET_REFETCHER | QUILLET_DB | QUILLET_EXIT_COMMAND
!error "QUILLET_VERSION, QUILLET_OUTFILE, QUILLET_REFETCHER, QUILLET_DB and QUILLET_EXIT_COMMAND come from the build"
!endif

!define PRODUCT "Quillet"
!define PRODUCT_TITLE "QuilletQQ客服辅助软件"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillet"
!define SETTINGS_KEY "Software\Quillet"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define AUTORUN_VALUE "zevovuro"
; What a running Quillet holds: its single-instance event and the mark on its main window.
!define INSTANCE_EVENT "mardle_client_mutex"
!define MAIN_WINDOW_MARK "TarnwickMainWnd"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_TITLE}.lnk"
; Exit code when a running Quillet could not be closed (nothing was changed).
!define EXIT_STILL_RUNNING 3

Name "${PRODUCT_TITLE}"
OutFile "${QUILLET_OUTFILE}"
; Per user, so the program folder (database and settings live there) is writable.
InstallDir "$LOCALAPPDATA\Quillet"
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "${PRODUCT_TITLE} ${QUILLET_VERSION}"
!ifdef QUILLET_ICON
!define MUI_ICON "${QUILLET_ICON}"
!define MUI_UNICON "${QUILLET_ICON}"
!endif

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef QUILLET_EXE
!define MUI_FINISHPAGE_RUN "$INSTDIR\quillet.exe"
!endif
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${QUILLET_VERSION}"
VIFileVersion "${QUILLET_VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT_TITLE}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT_TITLE} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${QUILLET_VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${QUILLET_VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "OriginalFilename" "QuilletSetup.exe"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "© ${PRODUCT}"

; The running program starts the installer and then ends: give it a moment to let go of its
; executable before it is replaced (at most about five seconds).
!macro WaitUntilWritable FILE
    StrCpy $R1 0
    ${Do}
        ${IfNot} ${FileExists} "${FILE}"
            ${Break}
        ${EndIf}
        ClearErrors
        FileOpen $R0 "${FILE}" a
        ${IfNot} ${Errors}
            FileClose $R0
            ${Break}
        ${EndIf}
        IntOp $R1 $R1 + 1
        ${If} $R1 >= 20
            ${Break}
        ${EndIf}
        Sleep 250
    ${Loop}
!macroend

; ---- a running Quillet
; Sets $R9 to 1 when a Quillet runs (its event exists or a top-level window carries its mark),
; else 0; $R8 is the marked window or 0.
!macro FindRunningQuillet
    StrCpy $R9 0
    StrCpy $R8 0
    System::Call 'kernel32::OpenEventW(i 0x00100000, i 0, w "${INSTANCE_EVENT}") p .R7'
    ${If} $R7 != 0
        System::Call 'kernel32::CloseHandle(p R7)'
        StrCpy $R9 1
    ${EndIf}
    StrCpy $R6 0
    ${Do}
        FindWindow $R6 "" "" 0 $R6
        ${If} $R6 == 0
            ${Break}
        ${EndIf}
        System::Call 'user32::GetPropW(p R6, w "${MAIN_WINDOW_MARK}") p .R7'
        ${If} $R7 != 0
            StrCpy $R8 $R6
            StrCpy $R9 1
            ${Break}
        ${EndIf}
    ${Loop}
!macroend

; Asks the running program to quit the way its tray menu's "退出" does, and waits for it to be
; gone (about 20 seconds at most). $R9 is 0 afterwards when it is gone.
!macro CloseRunningQuillet
    !insertmacro FindRunningQuillet
    ${If} $R8 != 0
        System::Call 'user32::PostMessageW(p R8, i 0x111, p ${QUILLET_EXIT_COMMAND}, p 0)'
    ${EndIf}
    StrCpy $R5 0
    ${DoWhile} $R9 == 1
        IntOp $R5 $R5 + 1
        ${If} $R5 > 80
            ${Break}
        ${EndIf}
        Sleep 250
        !insertmacro FindRunningQuillet
        ; A program that was still starting has its window now.
        ${If} $R8 != 0
        ${AndIf} $R5 == 20
            System::Call 'user32::PostMessageW(p R8, i 0x111, p ${QUILLET_EXIT_COMMAND}, p 0)'
        ${EndIf}
    ${Loop}
!macroend

; Before anything is changed: a Quillet that runs is closed (silently, or after the operator
; agreed); when it cannot be closed the run ends with EXIT_STILL_RUNNING, having changed nothing.
; WHAT is "安装" or "卸载".
!macro EnsureQuilletClosed WHAT
    ; Quillet starts the installer of an update and ends by itself: give it a moment first.
    StrCpy $R4 0
    ${Do}
        !insertmacro FindRunningQuillet
        ${If} $R9 == 0
        ${OrIf} $R4 >= 12
            ${Break}
        ${EndIf}
        IntOp $R4 $R4 + 1
        Sleep 250
    ${Loop}
    ${DoWhile} $R9 == 1
        ${IfNot} ${Silent}
            ${If} ${Cmd} `MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "${PRODUCT_TITLE} 正在运行。$\r$\n点“确定”关闭它并继续${WHAT}，点“取消”放弃${WHAT}。" IDCANCEL`
                SetErrorLevel ${EXIT_STILL_RUNNING}
                Quit
            ${EndIf}
        ${EndIf}
        !insertmacro CloseRunningQuillet
        ${If} $R9 == 1
            ${If} ${Silent}
                SetErrorLevel ${EXIT_STILL_RUNNING}
                Quit
            ${EndIf}
            ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT_TITLE} 没有退出。$\r$\n请在托盘图标的菜单中点“退出”，然后点“重试”。" IDCANCEL`
                SetErrorLevel ${EXIT_STILL_RUNNING}
                Quit
            ${EndIf}
        ${EndIf}
    ${Loop}
!macroend

Function .onInit
    !insertmacro EnsureQuilletClosed "安装"
FunctionEnd

Function un.onInit
    !insertmacro EnsureQuilletClosed "卸载"
FunctionEnd

; The client id this installation is given: a new random id in client.dat when there is none.
; An existing file is never touched.
Function WriteClientId
    ${If} ${FileExists} "$INSTDIR\client.dat"
        Return
    ${EndIf}
    System::Call 'ole32::CoCreateGuid(g .R0) i .R1'
    ${If} $R1 != 0
        Return
    ${EndIf}
    ; {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} without its braces.
    StrCpy $R0 $R0 36 1
    ClearErrors
    FileOpen $R2 "$INSTDIR\client.dat.tmp" w
    ${If} ${Errors}
        Return
    ${EndIf}
    FileWrite $R2 "[CLIENT]$\r$\nclient=$R0$\r$\n"
    FileClose $R2
    Rename "$INSTDIR\client.dat.tmp" "$INSTDIR\client.dat"
    Delete "$INSTDIR\client.dat.tmp"
FunctionEnd

; Removes the autorun value of one hive when it starts a program inside the install folder.
!macro RemoveAutorun HIVE
    ClearErrors
    ReadRegStr $R0 ${HIVE} "${RUN_KEY}" "${AUTORUN_VALUE}"
    ${IfNot} ${Errors}
        ; The value is the program's path, perhaps quoted.
        StrCpy $R1 $R0 1
        ${If} $R1 == '"'
            StrCpy $R0 $R0 "" 1
        ${EndIf}
        StrLen $R2 "$INSTDIR\"
        StrCpy $R1 $R0 $R2
        ; StrCmp compares without regard to case, as Windows compares paths.
        ${If} $R1 == "$INSTDIR\"
            DeleteRegValue ${HIVE} "${RUN_KEY}" "${AUTORUN_VALUE}"
        ${EndIf}
    ${EndIf}
!macroend

Section "Quillet"
    SetShellVarContext current
    SetOutPath "$INSTDIR"

    SetOverwrite on
!ifdef QUILLET_EXE
    !insertmacro WaitUntilWritable "$INSTDIR\quillet.exe"
    File "/oname=quillet.exe" "${QUILLET_EXE}"
!endif
    !insertmacro WaitUntilWritable "$INSTDIR\refetcher.exe"
    File "/oname=refetcher.exe" "${QUILLET_REFETCHER}"
!ifdef QUILLET_SKIN_DLL
    File "/oname=skin.dll" "${QUILLET_SKIN_DLL}"
!endif
!ifdef QUILLET_KB_EXE
    ; The command-line tool, beside the database it works on by default.
    File "/oname=quillet-kb.exe" "${QUILLET_KB_EXE}"
!endif

    ; The operator's data: an existing database is never replaced; conf.dat is the program's
    ; own; client.dat is made once, here, and then kept.
    SetOverwrite off
    File "/oname=quillet.db" "${QUILLET_DB}"
    SetOverwrite on
    Call WriteClientId

    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; One shortcut; removal lives in the system's list of programs. The folder of earlier
    ; versions goes.
    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT_TITLE}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\卸载${PRODUCT}.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
!ifdef QUILLET_EXE
    CreateShortcut "${SHORTCUT}" "$INSTDIR\quillet.exe"
!endif

    WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_TITLE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${QUILLET_VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
!ifdef QUILLET_EXE
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillet.exe,0"
!else
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe,0"
!endif
    ${GetSize} "$INSTDIR" "/S=0K /G=1" $R0 $R1 $R2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $R0
SectionEnd

; Removal keeps the database, the settings and the client id unless the operator says so:
; interactively by answering Yes, silently with the option /REMOVEDATA.
Section "Uninstall"
    SetShellVarContext current
    Delete "$INSTDIR\quillet.exe"
    Delete "$INSTDIR\refetcher.exe"
    Delete "$INSTDIR\skin.dll"
    Delete "$INSTDIR\quillet-kb.exe"
    Delete "$INSTDIR\data\setup.exe"
    RMDir "$INSTDIR\data"

    StrCpy $R0 0
    ${un.GetParameters} $R1
    ClearErrors
    ${un.GetOptions} $R1 "/REMOVEDATA" $R2
    ${IfNot} ${Errors}
        StrCpy $R0 1
    ${ElseIfNot} ${Silent}
        MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
            "是否同时删除知识库、客户资料和设置？$\r$\n选择“否”将保留这些数据。" \
            /SD IDNO IDNO keep
        StrCpy $R0 1
        keep:
    ${EndIf}
    ${If} $R0 == 1
        Delete "$INSTDIR\quillet.db"
        Delete "$INSTDIR\db.db"
        Delete "$INSTDIR\conf.dat"
        Delete "$INSTDIR\client.dat"
    ${EndIf}

    ; A program file that could not be deleted (something still holds it) keeps the
    ; installation registered, so that it can be removed again.
    ${If} ${FileExists} "$INSTDIR\quillet.exe"
    ${OrIf} ${FileExists} "$INSTDIR\refetcher.exe"
        ${IfNot} ${Silent}
            MessageBox MB_OK|MB_ICONEXCLAMATION \
                "有文件正被使用，没能删除：$\r$\n$INSTDIR$\r$\n请关闭 ${PRODUCT_TITLE} 后再卸载一次。"
        ${EndIf}
        SetErrorLevel ${EXIT_STILL_RUNNING}
        Return
    ${EndIf}

    ; Autorun that starts the removed program goes with it (the machine-wide value only where
    ; this account may change it).
    !insertmacro RemoveAutorun HKCU
    !insertmacro RemoveAutorun HKLM

    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "${SHORTCUT}"
    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT_TITLE}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\卸载${PRODUCT}.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd
