; Included at the top of CPack's NSIS script (CPACK_NSIS_DEFINES). Qt 6 runs
; on 64-bit Windows 10 1809 (build 17763) or later and on Windows 11 only:
; elsewhere the installed program would not start, so the installer stops
; first, with a message, before its first page and again before it installs
; (a silent install shows no page).
!include LogicLib.nsh
!include x64.nsh
!include WinVer.nsh

Function zclientRequireSupportedWindows
  ${IfNot} ${RunningX64}
  ${OrIfNot} ${AtLeastBuild} 17763
    MessageBox MB_OK|MB_ICONSTOP "Zelvan Okey 64 bit Windows 10 (surum 1809) ya da daha yenisini, veya Windows 11'i ister.$\n$\nZelvan Okey needs 64-bit Windows 10 (version 1809) or later, or Windows 11." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; The first page of the installer, the welcome page, asks first.
!define MUI_PAGE_CUSTOMFUNCTION_PRE zclientRequireSupportedWindows
