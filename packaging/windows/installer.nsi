; Per-user installer of the Windows program, compiled on the Linux build machine by makensis;
; cmake/package.cmake passes VERSION, STAGE (the installed, stripped files), ICON and OUTFILE.
; It needs no elevation: the program goes to the user's own programs folder and the uninstall
; entry to HKCU. Uninstalling keeps the web view's profile (the site's login and data in
; %LOCALAPPDATA%\com.halvenro.pc) unless the user ticks its box or passes /PURGE.
Unicode true
; The program is 64-bit, and 64-bit Windows (or Wine) need not carry a 32-bit layer for it.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define PRODUCT "Qorvi音乐社区"
!define APP_ID "com.halvenro.pc"
!define PUBLISHER "halvenro.com"
!define EXE "qorvi.exe"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define PROFILE "$LOCALAPPDATA\${APP_ID}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
; For the shortcut's AppUserModelID, written through the shell link's own property store.
!define CLSID_ShellLink "{00021401-0000-0000-C000-000000000046}"
!define IID_IShellLinkW "{000214F9-0000-0000-C000-000000000046}"
!define IID_IPersistFile "{0000010B-0000-0000-C000-000000000046}"
!define IID_IPropertyStore "{886D8EEB-8CF2-4446-8D02-CDBA1DBDCF99}"
!define PKEY_AppUserModel_ID "{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_UNCOMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString ProgramSection ${LANG_ENGLISH} "Program"
LangString ProgramSection ${LANG_SIMPCHINESE} "程序"
LangString ProfileSection ${LANG_ENGLISH} "Sign-in and site data"
LangString ProfileSection ${LANG_SIMPCHINESE} "登录信息和网站数据"

Section "$(ProgramSection)"
  SetOutPath "$INSTDIR"
  File "${STAGE}/${EXE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
  Call SetShortcutAppId

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "un.$(ProgramSection)" UninstallProgram
  SectionIn RO
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.$(ProfileSection)" UninstallProfile
  RMDir /r "${PROFILE}"
SectionEnd

; The shortcut carries the AppUserModelID the program names its process by (its identifier), so
; that a program started from it, or pinned from its taskbar button, is the same to the taskbar.
; IShellLinkW by COM: IPersistFile (slots Load 5, Save 6) and IPropertyStore (SetValue 6,
; Commit 7). Should any step fail, the shortcut stays as it was made, and works.
Function SetShortcutAppId
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  System::Call "ole32::CoCreateInstance(g '${CLSID_ShellLink}', p 0, i 1, g '${IID_IShellLinkW}', *p .r1) i .r0"
  ${If} $0 == 0
    System::Call "$1->0(g '${IID_IPersistFile}', *p .r2) i .r0"
    ${If} $0 == 0
      System::Call "$2->5(w '${SHORTCUT}', i 2) i .r0"
      ${If} $0 == 0
        System::Call "$1->0(g '${IID_IPropertyStore}', *p .r3) i .r0"
        ${If} $0 == 0
          ; PROPERTYKEY, then a PROPVARIANT of VT_LPWSTR (31): the type, six reserved bytes, the text.
          System::Call "*(&g16 '${PKEY_AppUserModel_ID}', i 5) p .r4"
          System::Call "*(&i2 31, &i2 0, &i2 0, &i2 0, w '${APP_ID}', p 0) p .r5"
          System::Call "$3->6(p r4, p r5) i .r0"
          ${If} $0 == 0
            System::Call "$3->7() i .r0"
          ${EndIf}
          ${If} $0 == 0
            System::Call "$2->6(w '${SHORTCUT}', i 1) i .r0"
          ${EndIf}
          System::Free $4
          System::Free $5
          System::Call "$3->2()"
        ${EndIf}
      ${EndIf}
      System::Call "$2->2()"
    ${EndIf}
    System::Call "$1->2()"
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; A silent uninstall shows no page, so the profile's box has a switch of its own.
Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PURGE" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UninstallProfile}
  ${EndIf}
FunctionEnd
