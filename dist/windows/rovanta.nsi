; The Windows installer, made by scripts/package-windows.sh from the folder the zip is made of:
;   makensis -DVERSION=<version> -DSTAGE=<folder> -DOUTFILE=<setup.exe> -DFILE_LIST=<list.nsh> rovanta.nsi
; FILE_LIST holds a Delete line for every file of STAGE and an RMDir line for every folder, deepest
; first: the uninstaller removes what was installed and nothing else, so the user's settings file
; and tools put into adbtool\ stay.
; 64-bit, as the program is: for all users under Program Files (elevated) or, chosen on the first
; page or with /CurrentUser, for the current user alone without elevation. /S installs and
; uninstalls silently.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT Rovanta
!define PUBLISHER "Rovanta developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Rovanta"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

; An administrator is asked for elevation and may still choose the current user alone; a standard
; user installs for the current user without it. A later installation goes where the earlier one is.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME InstallLocation
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME InstallLocation
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ABORTWARNING
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Rovanta is installed"
!define MUI_FINISHPAGE_TEXT "Rovanta drives the receiver through Google's adb and fastboot, which it does not bring: put adb.exe, fastboot.exe, AdbWinApi.dll and AdbWinUsbApi.dll from Google's SDK Platform Tools for Windows (platform-tools-latest-windows.zip, from developer.android.com/tools/releases/platform-tools) into the folder adbtool in $INSTDIR.$\r$\n$\r$\nThe receiver needs a WinUSB driver: Google's USB Driver, or the one its maker supplies."
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README-Windows.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show README-Windows.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English

Function .onInit
  ; The 64-bit registry, where Apps & features looks for a 64-bit program.
  SetRegView 64
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Rovanta"
  ; A newer version over an older one: the older one's uninstaller removes its files, shortcut and
  ; registration first (never the settings or the stored password), run in place so that it is
  ; waited for.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" InstallLocation
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\Uninstall.exe"
    ExecWait '"$0\Uninstall.exe" /S /$MultiUser.InstallMode _?=$0'
    Delete "$0\Uninstall.exe"
    RMDir "$0"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The console runs in the folder Rovanta starts in, which must hold adbtool.
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\Rovanta.lnk" "$INSTDIR\Rovanta.exe" "" "$INSTDIR\Rovanta.exe" 0

  ; SHCTX is HKLM for all users, HKCU for the current user.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayName "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" Publisher "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\Rovanta.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoRepair 1
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" EstimatedSize $1
SectionEnd

Section "Uninstall"
  !include "${FILE_LIST}"
  Delete "$INSTDIR\Uninstall.exe"
  ; Stays when it still holds the settings file (a current user's installation keeps it here) or
  ; the user's own tools.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Rovanta.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
