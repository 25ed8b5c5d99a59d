; The Windows package: korvalen-setup-<version>-x64.exe, made by makensis in the Windows build
; (packaging/windows/CMakeLists.txt hands over the folders and the version).
;
; It installs the program and its modules, with the licences of what they carry, into the program folder,
; registers the korvalenvi: scheme for every user of the machine, and leaves an uninstaller that takes away
; everything it added. "/S" installs and uninstalls without a window.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define PRODUCT "Korvalen"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvalen"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Korvalen"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${BIN_DIR}\korvalen.exe"
  File "${BIN_DIR}\korvalen-printing.dll"
  File "${BIN_DIR}\korvalen-reports.dll"
  File "${BIN_DIR}\img.lib"
  File "${BIN_DIR}\wpdfwin.lib"
  SetOutPath "$INSTDIR\licenses"
  File /r "${LICENSE_DIR}\*"

  ; The browser hands a korvalenvi: link to the program as its one argument.
  WriteRegStr HKCR "korvalenvi" "" "URL:Korvalen Protocol"
  WriteRegStr HKCR "korvalenvi" "URL Protocol" ""
  WriteRegStr HKCR "korvalenvi\DefaultIcon" "" '"$INSTDIR\korvalen.exe",0'
  WriteRegStr HKCR "korvalenvi\shell\open\command" "" '"$INSTDIR\korvalen.exe" "%1"'

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes: a folder the user filled stays.
Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  DeleteRegKey HKCR "korvalenvi"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\korvalen.exe"
  Delete "$INSTDIR\korvalen-printing.dll"
  Delete "$INSTDIR\korvalen-reports.dll"
  Delete "$INSTDIR\img.lib"
  Delete "$INSTDIR\wpdfwin.lib"
  RMDir /r "$INSTDIR\licenses"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
