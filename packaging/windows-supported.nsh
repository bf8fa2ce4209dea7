; Included at the top of CPack's NSIS script (through windows-installer.nsh).
; Qt 6 runs on 64-bit Windows 10 1809 (build 17763) or later and on
; Windows 11 only: elsewhere the installed program would not start, so the
; installer stops first, with a message, before anything is written.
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

; A silent install shows no page: it asks in the first section, which this
; one is, as it stands before CPack's own. CPack's section begins by making
; the install folder (SetOutPath "$INSTDIR"), before the commands it lets a
; project add there (CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS).
Section "-Supported Windows"
  Call zclientRequireSupportedWindows
SectionEnd
