@echo off
rem Removes the product with the uninstall tool, once: the uninstall command of an Intune Win32
rem app or a Configuration Manager application, or a Group Policy computer startup script. Keep
rem it beside UninstallConsole.exe and config.xml. It ends with the tool's exit code, which those
rem engines read as an installer's: 0 done, 3010 done with a restart to come, 1618 try later.
setlocal
if not defined UNINSTALL_HOME set "UNINSTALL_HOME=%ProgramData%\UninstallTool"
if not defined UNINSTALL_RESULTS set "UNINSTALL_RESULTS=%UNINSTALL_HOME%"
if not exist "%UNINSTALL_HOME%\" mkdir "%UNINSTALL_HOME%" || exit /b 1
if not exist "%UNINSTALL_RESULTS%\" mkdir "%UNINSTALL_RESULTS%" || exit /b 1
rem The detection scripts call detect from this copy, which stays when the package is gone.
if /i "%~dp0"=="%UNINSTALL_HOME%\" goto staged
copy /y "%~dp0UninstallConsole.exe" "%UNINSTALL_HOME%\" >nul
if errorlevel 1 exit /b 1
copy /y "%~dp0config.xml" "%UNINSTALL_HOME%\" >nul
if errorlevel 1 exit /b 1
:staged
set "TOOL=%UNINSTALL_HOME%\UninstallConsole.exe"
set "SCRIPT=%UNINSTALL_HOME%\config.xml"
rem Nothing left, or only what the next restart removes: nothing to do, and no new result.
"%TOOL%" detect "%SCRIPT%" --all-users >nul 2>&1
if errorlevel 2 exit /b 1
if errorlevel 1 exit /b 0
"%TOOL%" run "%SCRIPT%" /quiet --all-users --log "%UNINSTALL_RESULTS%\%COMPUTERNAME%.log" --json > "%UNINSTALL_RESULTS%\%COMPUTERNAME%.json"
exit /b %ERRORLEVEL%
