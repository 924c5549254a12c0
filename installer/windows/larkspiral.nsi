; The Windows setup program: a per-user install of larkspiral.exe with a Start-menu entry and an
; uninstaller. Build: makensis -DVERSION=0.1.0 -DPROGRAM=<larkspiral.exe> -DICON=<larkspiral.ico>
;                             -DOUTFILE=<setup.exe>
; VERSION is the build's version (the program's version block says the same); ICON is the program's
; icon file from the same build, shown by the setup program and the uninstaller.
;
; A running Larkspiral is asked to quit first: the registered window message "Larkspiral.QuitRequest"
; posted to its window (class "LarkspiralWindow") makes it end as the tray's quit item does. A copy
; that is still running after 10 s is ended. When a file cannot be replaced or removed, setup and
; uninstaller stop with exit code 2 and change no registry value: an old program is never reported
; as the new version.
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
!ifndef ICON
  !error "ICON is not defined (the program's .ico from the same build)"
!endif
!ifndef OUTFILE
  !define OUTFILE "Larkspiral-${VERSION}-setup.exe"
!endif

!define PRODUCT "Larkspiral"
!define EXE "larkspiral.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!define RUNONCE_KEY "Software\Microsoft\Windows\CurrentVersion\RunOnce"
!define WINDOW_CLASS "LarkspiralWindow"
!define QUIT_MESSAGE "Larkspiral.QuitRequest"
!define CLOSE_WAIT_MS 10000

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

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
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

LangString CannotReplace ${LANG_ENGLISH} "Larkspiral could not be installed: $INSTDIR\${EXE} cannot be replaced. Nothing was changed."
LangString CannotReplace ${LANG_SPANISH} "No se pudo instalar Larkspiral: no se puede reemplazar $INSTDIR\${EXE}. Nada ha cambiado."
LangString CannotRemove ${LANG_ENGLISH} "Larkspiral could not be removed: $INSTDIR\${EXE} cannot be deleted. Nothing was removed."
LangString CannotRemove ${LANG_SPANISH} "No se pudo desinstalar Larkspiral: no se puede borrar $INSTDIR\${EXE}. No se ha quitado nada."

; Setup and uninstaller both close the running program; NSIS wants the uninstaller's functions
; under their own "un." names, so each is defined twice from one macro.
!macro ProgramFunctions un
; Asks every window of the installed program to quit, waits up to CLOSE_WAIT_MS for its
; processes to end, then ends the ones left. A handle to each process is taken once, so the wait
; is on the processes themselves.
Function ${un}CloseRunningProgram
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  System::Call 'user32::RegisterWindowMessageW(w "${QUIT_MESSAGE}") i .r1'
  StrCpy $0 0
  ${Do}
    FindWindow $0 "${WINDOW_CLASS}" "" 0 $0
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    ; Only the copy installed here: a program run from elsewhere is none of this setup's business.
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r3)'
    System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r3) p .r3'
    StrCpy $4 ""
    ${If} $3 P<> 0
      System::Call 'kernel32::QueryFullProcessImageNameW(p r3, i 0, w .r4, *i ${NSIS_MAX_STRLEN})'
      System::Call 'kernel32::CloseHandle(p r3)'
    ${EndIf}
    ${If} $1 != 0
    ${AndIf} $4 == "$INSTDIR\${EXE}"
      System::Call 'user32::PostMessageW(p r0, i r1, p 0, p 0)'
    ${EndIf}
  ${Loop}

  ; The processes started from $INSTDIR\${EXE}, as handles on the stack above a 0.
  Push 0
  System::Alloc 65536
  Pop $0
  System::Call 'kernel32::K32EnumProcesses(p r0, i 65536, *i .r1) i .r2'
  ${If} $2 != 0
    IntOp $1 $1 / 4
    StrCpy $2 0
    ${While} $2 < $1
      IntOp $3 $2 * 4
      IntPtrOp $3 $0 + $3
      System::Call '*$3(i .r4)'
      ; SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE
      System::Call 'kernel32::OpenProcess(i 0x101001, i 0, i r4) p .r4'
      ${If} $4 P<> 0
        System::Call 'kernel32::QueryFullProcessImageNameW(p r4, i 0, w .r5, *i ${NSIS_MAX_STRLEN}) i .r3'
        ${If} $3 != 0
        ${AndIf} $5 == "$INSTDIR\${EXE}"
          Push $4
        ${Else}
          System::Call 'kernel32::CloseHandle(p r4)'
        ${EndIf}
      ${EndIf}
      IntOp $2 $2 + 1
    ${EndWhile}
  ${EndIf}
  System::Free $0

  System::Call 'kernel32::GetTickCount() i .r6'
  ${Do}
    Pop $4
    ${If} $4 == 0
      ${Break}
    ${EndIf}
    System::Call 'kernel32::GetTickCount() i .r5'
    IntOp $5 $5 - $6
    IntOp $5 ${CLOSE_WAIT_MS} - $5
    ${If} $5 < 0
      StrCpy $5 0
    ${EndIf}
    System::Call 'kernel32::WaitForSingleObject(p r4, i r5) i .r3'
    ${If} $3 != 0
      System::Call 'kernel32::TerminateProcess(p r4, i 1)'
      System::Call 'kernel32::WaitForSingleObject(p r4, i 5000)'
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r4)'
  ${Loop}
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro ProgramFunctions ""
!insertmacro ProgramFunctions "un."

; Moves $R0 over $R1 in one step (the old file stays whole until then); error flag on failure.
Function ReplaceFile
  Push $0
  ; MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
  System::Call 'kernel32::MoveFileExW(w R0, w R1, i 9) i .r0'
  ${If} $0 == 0
    SetErrors
  ${EndIf}
  Pop $0
FunctionEnd

!macro FailInstall text
  Delete "$INSTDIR\${EXE}.new"
  Delete "$INSTDIR\uninstall.exe.new"
  MessageBox MB_OK|MB_ICONSTOP "${text}" /SD IDOK
  SetErrorLevel 2
  Abort "${text}"
!macroend

Section "Install"
  SetShellVarContext current
  Call CloseRunningProgram
  ; Every file is written beside its place and moved over the old one; the registry is written
  ; only once all of them are in place.
  SetOutPath "$INSTDIR"
  SetOverwrite on
  ClearErrors
  File "/oname=${EXE}.new" "${PROGRAM}"
  ${If} ${Errors}
    !insertmacro FailInstall "$(CannotReplace)"
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe.new"
  ${If} ${Errors}
    !insertmacro FailInstall "$(CannotReplace)"
  ${EndIf}
  StrCpy $R0 "$INSTDIR\${EXE}.new"
  StrCpy $R1 "$INSTDIR\${EXE}"
  Call ReplaceFile
  ${If} ${Errors}
    !insertmacro FailInstall "$(CannotReplace)"
  ${EndIf}
  StrCpy $R0 "$INSTDIR\uninstall.exe.new"
  StrCpy $R1 "$INSTDIR\uninstall.exe"
  Call ReplaceFile
  ${If} ${Errors}
    !insertmacro FailInstall "$(CannotReplace)"
  ${EndIf}
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; Neither this program nor the one it starts keeps the install folder as its current folder:
  ; that would keep an uninstaller from removing it.
  SetOutPath "$PROFILE"
  ${If} $Restart == 1
    Exec '"$INSTDIR\${EXE}" $RestartArgs'
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  SetOutPath "$TEMP"
  Call un.CloseRunningProgram
  ; The program goes first: while it cannot be deleted, every entry stays as it is.
  StrCpy $0 0
  ${Do}
    ClearErrors
    Delete "$INSTDIR\${EXE}"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $0 $0 + 1
    ${If} $0 >= 20
      MessageBox MB_OK|MB_ICONSTOP "$(CannotRemove)" /SD IDOK
      SetErrorLevel 2
      Abort "$(CannotRemove)"
    ${EndIf}
    Sleep 250
  ${Loop}
  Delete "$INSTDIR\${EXE}.new"
  Delete "$INSTDIR\uninstall.exe.new"
  Delete "$INSTDIR\uninstall.exe"
  ; A process that still has the folder as its current folder keeps it for a moment; after that,
  ; it goes at the next start of Windows.
  StrCpy $0 0
  ${Do}
    ClearErrors
    RMDir "$INSTDIR"
    ${IfNot} ${FileExists} "$INSTDIR\*.*"
      ${Break}
    ${EndIf}
    IntOp $0 $0 + 1
    ${If} $0 >= 20
      RMDir /REBOOTOK "$INSTDIR"
      ${If} ${Errors}
        ; Without the rights to remove it at restart, it goes at the user's next log-on (an
        ; empty folder only: files someone put there stay).
        WriteRegStr HKCU "${RUNONCE_KEY}" "${PRODUCT} uninstall" '"$SYSDIR\cmd.exe" /c rmdir "$INSTDIR"'
      ${EndIf}
      ${Break}
    ${EndIf}
    Sleep 250
  ${Loop}
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; A start entry would point at a program that is gone.
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${APPROVED_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
