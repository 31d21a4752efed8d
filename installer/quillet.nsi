; Installer of Quillet: per user, /S and /D= honoured, the operator's data kept.

; Built by the project's CMake with makensis (64-bit, Unicode).
; Defines from the build: QUILLET_VERSION, QUILLET_OUTFILE, QUILLET_REFETCHER, QUILLET_DB and,
; when those programs exist in the build, QUILLET_EXE and QUILLET_SKIN_DLL.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS all

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!ifndef QUILLET_VERSION | QUILLET_OUTFILE | QUILLET_REFETCHER | QUILLET_DB
!error "QUILLET_VERSION, QUILLET_OUTFILE, QUILLET_REFETCHER and QUILLET_DB come from the build"
!endif

!define PRODUCT "Quillet"
!define PRODUCT_TITLE "QuilletQQ客服辅助软件"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillet"
!define SETTINGS_KEY "Software\Quillet"

Name "${PRODUCT_TITLE}"
OutFile "${QUILLET_OUTFILE}"
; Per user, so the program folder (database and settings live there) is writable.
InstallDir "$LOCALAPPDATA\Quillet"
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
ShowInstDetails nevershow
ShowUninstDetails nevershow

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

    ; The operator's data: an existing database is never replaced; conf.dat and client.dat
    ; are the program's own and not shipped at all.
    SetOverwrite off
    File "/oname=quillet.db" "${QUILLET_DB}"
    SetOverwrite on

    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
!ifdef QUILLET_EXE
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT_TITLE}.lnk" "$INSTDIR\quillet.exe"
!endif
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\卸载${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_TITLE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${QUILLET_VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removal keeps the database, the settings and the client id unless the operator says so:
; interactively by answering Yes, silently with the option /REMOVEDATA.
Section "Uninstall"
    SetShellVarContext current
    Delete "$INSTDIR\quillet.exe"
    Delete "$INSTDIR\refetcher.exe"
    Delete "$INSTDIR\skin.dll"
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

    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT_TITLE}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\卸载${PRODUCT}.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd
