; Included at the top of CPack's NSIS script (CPACK_NSIS_DEFINES), after
; windows-supported.nsh. An update installs whole or not at all: the client's
; updater starts the installer and then ends the running client, and files
; in use cannot be written (a silent install would skip them). So the
; uninstaller that the installer runs first, and the installer itself,
; delete and write nothing while a client runs from the install folder. With
; /restart (the updater's sparkle:installerArguments are "/S /restart") the
; installer then starts the client again, as the player. The player's login
; stays: the browser's data is in the player's own profile, which neither
; touches.
;
; zclientProgramDir, the program's folder under $INSTDIR, is defined before
; this file is included.
!include LogicLib.nsh
!include FileFunc.nsh

; How long a silent install waits for the client to end, and how often it looks.
!ifndef zclientClientEndWaitMs
  !define zclientClientEndWaitMs 60000
!endif
!define zclientClientEndPollMs 500

!macro zclientDefineWaitForClientEnd un
; Sets $0 to 1 if the file $1 is held by a running program. A running
; program's file cannot be opened for writing, whichever user or session
; runs it: no process list or named object of one session sees as much.
Function ${un}zclientFileHeld
  ${If} ${FileExists} $1
    ClearErrors
    FileOpen $2 $1 a
    ${If} ${Errors}
      StrCpy $0 1
    ${Else}
      FileClose $2
    ${EndIf}
  ${EndIf}
FunctionEnd

; Returns once no client (nor its engine's process) runs from $INSTDIR.
; Silent, it waits for the client that the updater is ending, then gives up
; with exit code 3, having written nothing; otherwise it asks the player to
; close the client, or to cancel.
Function ${un}zclientWaitForClientEnd
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $3 0
  ${Do}
    StrCpy $0 0
    StrCpy $1 "$INSTDIR\${zclientProgramDir}\zclient.exe"
    Call ${un}zclientFileHeld
    StrCpy $1 "$INSTDIR\${zclientProgramDir}\QtWebEngineProcess.exe"
    Call ${un}zclientFileHeld
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    ${If} ${Silent}
      ${If} $3 >= ${zclientClientEndWaitMs}
        SetErrorLevel 3
        Quit
      ${EndIf}
      Sleep ${zclientClientEndPollMs}
      IntOp $3 $3 + ${zclientClientEndPollMs}
    ${ElseIf} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Zelvan Okey acik. Kapatip Yeniden Dene'ye basin.$\n$\nZelvan Okey is running. Close it, then choose Retry." IDCANCEL`
      SetErrorLevel 3
      Quit
    ${EndIf}
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro zclientDefineWaitForClientEnd ""
!insertmacro zclientDefineWaitForClientEnd "un."

; After an update the updater asked for, the client starts again. The
; installer runs elevated; Explorer, asked to open the program, starts it in
; the desktop's session as the player who runs that desktop, not elevated.
Function zclientRestartIfAsked
  Push $0
  Push $1
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/restart" $1
  ${IfNot} ${Errors}
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\${zclientProgramDir}\zclient.exe"'
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
