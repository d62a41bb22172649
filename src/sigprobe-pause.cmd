@echo off
rem SPDX-FileCopyrightText: 2026 The sigprobe developers
rem SPDX-License-Identifier: MIT
rem Explorer closes a console program's window the moment the program ends. Double-clicked,
rem this runs sigprobe.exe from its own folder, says what the status means, and keeps the
rem window open until a key is pressed.
setlocal
"%~dp0sigprobe.exe"
set status=%ERRORLEVEL%
echo.
echo.
if "%status%"=="1" (
    echo Status 1: this is the expected processor.
) else if "%status%"=="0" (
    echo Status 0: this is some other processor.
) else (
    echo Status %status%: sigprobe.exe did not run.
)
echo.
echo Press any key to close this window.
pause >NUL
