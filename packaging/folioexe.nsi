; FolioEXE installer for Windows (NSIS 3, Modern UI 2), pages in English and simplified Chinese.
;
; Built by packaging/windows_package.py, which stages the files and passes:
;   VERSION   the product version, e.g. 1.0.0
;   STAGE     folder holding folioexe.exe, folioexe-cli.exe, uninstall.exe, LICENSE.txt,
;             THIRD-PARTY-NOTICES.txt and, when it was built, Help.chm
;   ICON      the program icon (also the installer's and the uninstaller's)
;   OUTFILE   the installer to write
;
; Command line of the installer: /S silent, /D=FOLDER install folder (last, unquoted),
; /LANG=2052 or /LANG=1033 to choose the language of the pages (default: the system's).
; The uninstaller takes /S as well.
;
; Uninstalling: uninstall.exe (packaging/uninstall/, what the uninstall entry and the Start
; menu run) starts the uninstaller this script writes, uninstall-core.exe, in place with
; "_?=$INSTDIR", waits for it, then removes it, itself and the empty folder. Started by
; itself, the uninstaller would run from a copy in %TEMP% and return before it had done
; anything, leaving the copy's folder behind.

Unicode true
SetCompressor /SOLID lzma
; File times are not stored: the installer is the same bytes for the same files, whenever
; it is built, and installed files get the time of installation.
SetDateSave off
ManifestDPIAware true

!define PRODUCT "FolioEXE"
!define MAKER "Kestrix"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${MAKER}. GNU AGPL 3.0 or later."

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
; The licence is shown, not to be accepted: the AGPL grants its rights without acceptance.
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(FolioLicenceNote)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\folioexe.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(FolioRunNow)"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used when the system's is neither of these.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString FolioLicenceNote ${LANG_ENGLISH} "FolioEXE is free software under the GNU Affero General Public License, version 3 or later. Click Next to continue."
LangString FolioLicenceNote ${LANG_SIMPCHINESE} "FolioEXE 是自由软件，按 GNU Affero 通用公共许可证第 3 版或更新版本发布。单击“下一步”继续。"
LangString FolioRunNow ${LANG_ENGLISH} "Start FolioEXE now"
LangString FolioRunNow ${LANG_SIMPCHINESE} "现在运行 FolioEXE"
LangString FolioHelpName ${LANG_ENGLISH} "FolioEXE Help"
LangString FolioHelpName ${LANG_SIMPCHINESE} "FolioEXE 帮助"
LangString FolioUninstallName ${LANG_ENGLISH} "Uninstall FolioEXE"
LangString FolioUninstallName ${LANG_SIMPCHINESE} "卸载 FolioEXE"

; /LANG=2052 or /LANG=1033 on the command line picks the pages' language.
!macro FolioLanguageFromCommandLine
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/LANG=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == ${LANG_SIMPCHINESE}
    ${OrIf} $R1 == ${LANG_ENGLISH}
      StrCpy $LANGUAGE $R1
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  !insertmacro FolioLanguageFromCommandLine
FunctionEnd

Section "FolioEXE" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\folioexe.exe"
  File "${STAGE}\folioexe-cli.exe"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\THIRD-PARTY-NOTICES.txt"
!if /FileExists "${STAGE}\Help.chm"
  File "${STAGE}\Help.chm"
!endif
  File "${STAGE}\uninstall.exe"
  WriteUninstaller "$INSTDIR\uninstall-core.exe"

  ; Shortcuts for every user: the program is installed for every user.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\folioexe.exe"
!if /FileExists "${STAGE}\Help.chm"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(FolioHelpName).lnk" "$INSTDIR\Help.chm"
!endif
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(FolioUninstallName).lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://www.kestrix.com/"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\folioexe.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ; The uninstaller speaks the language the installer spoke.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Language" "$LANGUAGE"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Language"
  ${If} $0 == ${LANG_SIMPCHINESE}
  ${OrIf} $0 == ${LANG_ENGLISH}
    StrCpy $LANGUAGE $0
  ${EndIf}
  !insertmacro FolioLanguageFromCommandLine
FunctionEnd

Section "Uninstall"
  ; What the installer put there, by name: files the user added to the folder stay, and
  ; then so does the folder.
  Delete "$INSTDIR\folioexe.exe"
  Delete "$INSTDIR\folioexe-cli.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\Help.chm"
  ; Run through uninstall.exe, that program and this one are still running: uninstall.exe
  ; removes both once this one has ended, and then the folder.
  Delete "$INSTDIR\uninstall.exe"
  Delete "$INSTDIR\uninstall-core.exe"
  RMDir "$INSTDIR"

  SetShellVarContext all
  RMDir /r "$SMPROGRAMS\${PRODUCT}"

  ; The converter's scratch folders (icon folders of each run, working folders of builds)
  ; live under the user's temporary folder in "kestrix"; a run that was killed leaves
  ; them behind.
  RMDir /r "$TEMP\kestrix"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
