; The Windows setup program: a per-user install of larkspiral.exe with a Start-menu entry and an
; uninstaller. Build: makensis -DVERSION=0.1.0 -DPROGRAM=<larkspiral.exe> -DOUTFILE=<setup.exe>
;
; Switches, as the program's updater starts it:
;   /S       silent: no window at all (NSIS's own switch)
;   /P       passive: the progress window only, nothing to answer
;   /UPDATE  an update of an existing install: its folder is kept
;   /R       start the program again once installed
;   /ARGS    everything after it is passed to the restarted program
; A 64-bit setup for the 64-bit program (it also runs where only 64-bit Windows programs can).
Target amd64-unicode
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"
!include "MUI2.nsh"

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef PROGRAM
  !error "PROGRAM is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "Larkspiral-${VERSION}-setup.exe"
!endif

!define PRODUCT "Larkspiral"
!define EXE "larkspiral.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "LegalCopyright" "${PRODUCT}"

Var Passive
Var Update
Var Restart
Var RestartArgs

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUnattended
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Spanish"

Function .onInit
  SetShellVarContext current
  ${GetParameters} $0
  StrCpy $Passive 0
  StrCpy $Update 0
  StrCpy $Restart 0
  StrCpy $RestartArgs ""
  ; The program's arguments follow "/ARGS" verbatim; the switches are looked for before it only.
  StrLen $1 $0
  StrCpy $2 0
  ${DoWhile} $2 < $1
    StrCpy $3 $0 6 $2
    ${If} $3 == "/ARGS"
    ${OrIf} $3 == "/ARGS "
      IntOp $4 $2 + 6
      StrCpy $RestartArgs $0 "" $4
      StrCpy $0 $0 $2
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  ClearErrors
  ${GetOptions} "$0 " "/P " $1
  ${IfNot} ${Errors}
    StrCpy $Passive 1
  ${EndIf}
  ClearErrors
  ${GetOptions} "$0 " "/UPDATE " $1
  ${IfNot} ${Errors}
    StrCpy $Update 1
  ${EndIf}
  ClearErrors
  ${GetOptions} "$0 " "/R " $1
  ${IfNot} ${Errors}
    StrCpy $Restart 1
  ${EndIf}
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
  Call CheckWebView2Runtime
FunctionEnd

; Larkspiral shows its window through the Microsoft Edge WebView2 Runtime. Where none is found
; (the same registry values the program reads: per-user, then per-machine, 32-bit view, version
; 86.0.616.0 or newer, its DLL present), the player is told what to install and may go on or stop.
; Silent, passive and update runs go on without asking: an update comes from a program that was
; running, and the program itself tells the player at start if the runtime is missing.
!define WEBVIEW2_KEY "SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
Function CheckWebView2Runtime
  Push $0
  Push $1
  Push $2
  StrCpy $2 0
  SetRegView 32
  ReadRegStr $0 HKCU "${WEBVIEW2_KEY}" "EBWebView"
  Call IsUsableWebView2
  ${If} $2 == 0
    ReadRegStr $0 HKLM "${WEBVIEW2_KEY}" "EBWebView"
    Call IsUsableWebView2
  ${EndIf}
  SetRegView lastused
  ${If} $2 == 0
  ${AndIf} $Passive == 0
  ${AndIf} $Update == 0
  ${AndIfNot} ${Silent}
    MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "Larkspiral needs the Microsoft Edge WebView2 Runtime, and it is not installed on this computer.$\r$\n$\r$\nInstall the WebView2 Runtime (Evergreen) from Microsoft: https://developer.microsoft.com/microsoft-edge/webview2/$\r$\n$\r$\nLarkspiral can be installed now, but its window will not open until the runtime is installed. Press OK to install Larkspiral anyway, or Cancel to stop." IDOK webview2_go_on
    Abort
    webview2_go_on:
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; $0: a registered runtime folder; sets $2 to 1 when it holds a runtime the program can use.
Function IsUsableWebView2
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\EBWebView\x64\EmbeddedBrowserWebView.dll"
    ${GetFileName} $0 $1
    ${VersionCompare} $1 "86.0.616.0" $1
    ${If} $1 != 2
      StrCpy $2 1
    ${EndIf}
  ${EndIf}
FunctionEnd

Function SkipWhenUnattended
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

; The program that started an update ends right after; its file stays locked until then.
Function WaitForProgram
  StrCpy $0 0
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\${EXE}"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $1 "$INSTDIR\${EXE}" a
    ${IfNot} ${Errors}
      FileClose $1
      ${Break}
    ${EndIf}
    IntOp $0 $0 + 1
    ${If} $0 > 300
      ${Break}
    ${EndIf}
    Sleep 100
  ${Loop}
FunctionEnd

Section "Install"
  SetShellVarContext current
  Call WaitForProgram
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "/oname=${EXE}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $Restart == 1
    Exec '"$INSTDIR\${EXE}" $RestartArgs'
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; A start entry would point at a program that is gone.
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${APPROVED_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
