@echo off
rem SETUP.BAT makes the Kestran folder it lies in ready for a board: the
rem shared list KESTRAN.DAT, NODE1 to NODEn with their KESTRAN.CFG and a
rem hard link to the list, and KESTRAN.BAT, which the host runs with the
rem node number; then it checks every node. A file that is there already
rem is kept as it is.
rem   SETUP.BAT NODES [SYNCHRONET ^| WWIV ^| DROPFILE [SYSOPSCREEN]]
rem DROPFILE is line 1 of each KESTRAN.CFG, with # for the node number.
setlocal
set "dir=%~dp0"
set "dir=%dir:~0,-1%"
set "nodes=%~1"
set "drop=%~2"
set "screen=%~3"
if "%nodes%"=="" goto usage
set /a count=%nodes% 2>nul
if not "%count%"=="%nodes%" goto usage
if %count% lss 1 goto usage
if /i "%drop%"=="SYNCHRONET" (
    set "drop=C:\SBBS\NODE#\TRIBBS.SYS"
    set "screen=C:\SBBS\TEXT\MENU\LOGON99.MSG"
) else if /i "%drop%"=="WWIV" (
    set "drop=C:\WWIV\E\#\TEMP\DOOR.SYS"
    set "screen=C:\WWIV\GFILES\SL255.ANS"
)
if "%drop%"=="" set "drop=TRIBBS.SYS"
if "%screen%"=="" set "screen=..\SYSOP.BBS"
set made=
if exist "%dir%\KESTRAN.DAT" (echo kept     %dir%\KESTRAN.DAT) else (
    type nul > "%dir%\KESTRAN.DAT"
    if not exist "%dir%\KESTRAN.DAT" exit /b 2
    echo made     %dir%\KESTRAN.DAT
    set made=yes
)
for /L %%n in (1,1,%count%) do call :node %%n
if errorlevel 2 exit /b 2
if exist "%dir%\KESTRAN.BAT" (echo kept     %dir%\KESTRAN.BAT) else (
    >"%dir%\KESTRAN.BAT" echo @echo off
    >>"%dir%\KESTRAN.BAT" echo rem %%1 is the node number the host passes.
    >>"%dir%\KESTRAN.BAT" echo if not exist %dir%\NODE%%1\KESTRAN.CFG exit /b 0
    >>"%dir%\KESTRAN.BAT" echo cd /d %dir%\NODE%%1
    >>"%dir%\KESTRAN.BAT" echo %dir%\kestran.exe ^>^>KESTRAN.LOG 2^>^&1 ^<NUL
    >>"%dir%\KESTRAN.BAT" echo exit /b 0
    echo made     %dir%\KESTRAN.BAT
    set made=yes
)
if not defined made echo nothing made: every file was there already
echo.
echo The logon command for node N: %dir%\KESTRAN.BAT N
set status=0
for /L %%n in (1,1,%count%) do call :check %%n
exit /b %status%

:node
set "node=%dir%\NODE%1"
if not exist "%node%\" (
    mkdir "%node%"
    if not exist "%node%\" exit /b 2
    echo made     %node%\
    set made=yes
)
call set "line1=%%drop:#=%1%%"
call set "line4=%%screen:#=%1%%"
if exist "%node%\KESTRAN.CFG" (echo kept     %node%\KESTRAN.CFG) else (
    >"%node%\KESTRAN.CFG" echo %line1%
    >>"%node%\KESTRAN.CFG" echo ..\JOKER.DAT
    >>"%node%\KESTRAN.CFG" echo ..\CALLERS.LOG
    >>"%node%\KESTRAN.CFG" echo %line4%
    echo made     %node%\KESTRAN.CFG
    set made=yes
)
if exist "%node%\KESTRAN.DAT" (echo kept     %node%\KESTRAN.DAT) else (
    mklink /H "%node%\KESTRAN.DAT" "%dir%\KESTRAN.DAT" >nul
    if not exist "%node%\KESTRAN.DAT" exit /b 2
    echo made     %node%\KESTRAN.DAT, a link to %dir%\KESTRAN.DAT
    set made=yes
)
exit /b 0

:check
echo.
echo == kestran --check in %dir%\NODE%1
pushd "%dir%\NODE%1"
"%dir%\kestran.exe" --check
if errorlevel 1 set status=1
popd
exit /b 0

:usage
echo Usage: SETUP.BAT NODES [SYNCHRONET ^| WWIV ^| DROPFILE [SYSOPSCREEN]]
echo Makes NODE1 to NODEn beside it, with their KESTRAN.CFG and a link to
echo KESTRAN.DAT, and KESTRAN.BAT; keeps every file that is there already,
echo then checks each node. In DROPFILE, # is the node number.
exit /b 2
