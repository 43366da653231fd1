; The Windows installer of Sumvera, built with NSIS 3 (makensis):
;
;   makensis -DVERSION=1.0.0 -DSOURCE_DIR=/path/to/files -DOUTFILE=/path/to/Sumvera-1.0.0-setup.exe \
;            app/windows/installer.nsi
;
; SOURCE_DIR holds the files that are installed: sumvera.exe, LICENSE.txt and README-Windows.txt,
; and GnuPG's gpgv.exe, which the program runs to check signatures, with GnuPG.txt,
; GnuPG-COPYING.txt, GnuPG-COPYING.LGPL21.txt and GnuPG-SOURCE.txt, and the publishers' keyrings
; in keyrings\ with keyrings.nsh, which names each of them (the CMake target windows_dist puts
; them together). OUTFILE defaults to Sumvera-VERSION-setup.exe in the current folder.
;
; It installs for the current user alone, with no administrator rights: the program goes to
; %LOCALAPPDATA%\Programs\Sumvera, a shortcut to the user's Start menu, and the Explorer entries
; ("Open with" for every file type and the right-click verb "Sumvera で確認" on every file) to
; HKCU\Software\Classes. The uninstaller takes all of it away again. Both take /S for a silent run.
;
; This file is UTF-8 with a byte-order mark: makensis on Linux reads UTF-8 anyway, but makensis on
; Windows reads a file without the mark in the ANSI code page and would garble the Japanese texts.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifndef VERSION
  !error "VERSION is not defined: makensis -DVERSION=1.2.3 -DSOURCE_DIR=... installer.nsi"
!endif
!ifndef SOURCE_DIR
  !error "SOURCE_DIR is not defined: the folder with sumvera.exe, gpgv.exe and their texts"
!endif
!ifndef OUTFILE
  !define OUTFILE "Sumvera-${VERSION}-setup.exe"
!endif

!define PRODUCT "Sumvera"
!define PUBLISHER "Sumvera"
!define EXE "sumvera.exe"
!define UNINSTALLER "Uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\Sumvera.lnk"
!define CLASSES "Software\Classes"
!define APPLICATION_KEY "${CLASSES}\Applications\${EXE}"
!define OPEN_WITH_KEY "${CLASSES}\*\OpenWithList\${EXE}"
!define VERB_KEY "${CLASSES}\*\shell\Sumvera"
!define VERB_TEXT "Sumvera で確認"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sumvera"
; SHChangeNotify's "file associations changed", so that Explorer reads the new entries at once.
!define SHCNE_ASSOCCHANGED 0x08000000

; The version resource wants four numbers; VERSION has one to four.
!searchparse /noerrors "${VERSION}.0.0.0.0" "" VERSION_MAJOR "." VERSION_MINOR "." VERSION_PATCH "." VERSION_TWEAK "."
!define VERSION_QUAD "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}.${VERSION_TWEAK}"
; The copyright line of the licence, for the installer's own version resource.
!searchparse /file "${SOURCE_DIR}/LICENSE.txt" "Copyright " COPYRIGHT_HOLDER

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Sumvera"
; A second run installs over the first wherever the user put it.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!include MUI2.nsh
!include FileFunc.nsh
!include "${SOURCE_DIR}/keyrings.nsh"

!define MUI_ICON "sumvera.ico"
!define MUI_UNICON "sumvera.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README-Windows.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${SOURCE_DIR}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The pages speak the user's language when it is Japanese, English otherwise (the first one listed
; is the fallback).
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright ${COPYRIGHT_HOLDER}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "${PRODUCT} セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "Copyright ${COPYRIGHT_HOLDER}"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Sumvera" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${SOURCE_DIR}/${EXE}"
  File "${SOURCE_DIR}/LICENSE.txt"
  File "${SOURCE_DIR}/README-Windows.txt"
  ; GnuPG's verifier beside the program, where the program looks for it, with its licence texts.
  File "${SOURCE_DIR}/gpgv.exe"
  File "${SOURCE_DIR}/GnuPG.txt"
  File "${SOURCE_DIR}/GnuPG-COPYING.txt"
  File "${SOURCE_DIR}/GnuPG-COPYING.LGPL21.txt"
  File "${SOURCE_DIR}/GnuPG-SOURCE.txt"
  ; The publishers' keyrings, in a folder of their own, where the program looks for them.
  !insertmacro SUMVERA_KEYRINGS_INSTALL
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  ; "Open with": the program by its name, and offered for files of every type.
  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  WriteRegStr HKCU "${OPEN_WITH_KEY}" "" ""

  ; The right-click verb on every file. The program checks one file at a time, so the verb is
  ; offered only when one file is selected.
  WriteRegStr HKCU "${VERB_KEY}" "" "${VERB_TEXT}"
  WriteRegStr HKCU "${VERB_KEY}" "MUIVerb" "${VERB_TEXT}"
  WriteRegStr HKCU "${VERB_KEY}" "Icon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${VERB_KEY}" "MultiSelectModel" "Single"
  WriteRegStr HKCU "${VERB_KEY}\command" "" '"$INSTDIR\${EXE}" "%1"'

  ; Settings > Apps lists the program and removes it with the uninstaller.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as the Apps list expects.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

; Takes away what the installer added and nothing else: files the user put into the folder stay,
; and so does the folder then.
Section "Uninstall"
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README-Windows.txt"
  Delete "$INSTDIR\gpgv.exe"
  Delete "$INSTDIR\GnuPG.txt"
  Delete "$INSTDIR\GnuPG-COPYING.txt"
  Delete "$INSTDIR\GnuPG-COPYING.LGPL21.txt"
  Delete "$INSTDIR\GnuPG-SOURCE.txt"
  !insertmacro SUMVERA_KEYRINGS_REMOVE
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"

  Delete "${SHORTCUT}"

  DeleteRegKey HKCU "${VERB_KEY}"
  DeleteRegKey HKCU "${OPEN_WITH_KEY}"
  DeleteRegKey HKCU "${APPLICATION_KEY}"
  ; The parents go too when the installer's keys were all they held (no subkeys, no values).
  DeleteRegKey /ifempty HKCU "${CLASSES}\*\shell"
  DeleteRegKey /ifempty HKCU "${CLASSES}\*\OpenWithList"
  DeleteRegKey /ifempty HKCU "${CLASSES}\*"
  DeleteRegKey /ifempty HKCU "${CLASSES}\Applications"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
