@echo off
rem SPDX-FileCopyrightText: 2026 The sigprobe developers
rem SPDX-License-Identifier: MIT
rem Asks the sigprobe.exe beside this file on each processor that Windows counts (up to 64,
rem one processor group), one run pinned to each, and answers as sigprobe does: status 1 when
rem every processor asked is the expected one, 0 when at least one is some other processor,
rem and 2 when some processor gave no verdict. A run's status counts only together with its
rem report, which goes through a file: for /f over the command would lose the status.
setlocal EnableExtensions EnableDelayedExpansion
set "program=%~dp0sigprobe.exe"
set "report=%TEMP%\sigprobe-%RANDOM%-%RANDOM%.txt"
set asked=0
set others=0
set unanswered=0
set online=%NUMBER_OF_PROCESSORS%
set /a last=online - 1
if %last% gtr 63 set last=63
for /l %%p in (0,1,%last%) do (
    set /a asked+=1
    rem The affinity mask in hexadecimal, one bit a processor: 1, 2, 4, 8, then 10 and on.
    set /a "digit=1 << (%%p %% 4)"
    set mask=!digit!
    for /l %%z in (4,4,%%p) do set mask=!mask!0
    start "" /b /wait /affinity !mask! "%program%" >"%report%"
    set status=!ERRORLEVEL!
    set value=
    set second=
    for /f "usebackq tokens=1,2" %%a in ("%report%") do (
        if "%%a"=="quarne" set value=%%b
        if "%%a"=="vusk" set second=%%b
    )
    if not "!value!"=="!second!" set value=
    if defined value (
        set why=status !status!
    ) else (
        set why=status !status! and no report
    )
    if "!status!" == "0" if defined value (
        set /a others+=1
        echo processor %%p: some other processor, !value!
    )
    if not "!status!" == "0" if not "!status!" == "1" set value=
    if not defined value (
        set /a unanswered+=1
        >&2 echo processor %%p: no verdict, !why!
    )
)
del "%report%" 2>NUL
if %asked% lss %online% echo only the processors this process may use were asked: %asked% of %online% online
set counted=%asked% processors
if %asked%==1 set counted=1 processor
if %unanswered% gtr 0 (
    echo %counted% asked: no verdict from %unanswered%
    exit /b 2
)
if %others% gtr 0 (
    echo %counted% asked: %others% some other processor
    exit /b 0
)
echo %counted% asked: every one the expected processor
exit /b 1
