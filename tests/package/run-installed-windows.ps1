<#
Starts the demo server (demo/demo_server.py) on the loopback, then the
installed client, which was built for that server, and checks what a player
sees first: the start page loaded and the caption reading
"Zelvan Okey - <the page's title>" as the server sent it, Turkish letters
and all; then that a second start hands over to it, ends and brings the
minimized window back, without a request of its own. Saves a screenshot of the screen either way. Run by
.github/workflows/windows.yml with PowerShell 7.

With -AppcastPath (a client built with ZCLIENT_APPCAST_URL on this server)
it checks the updater too: its request for the appcast (a 404 here: there is
no update) arrives only once the start page is in, never before the caption
reads as served, and WinSparkle keeps its settings under the player's
registry key, HKCU\Software\Zelvan\Zelvan Okey\WinSparkle.

The client runs as on a player's PC: without the build's Qt and vcpkg on its
PATH (every entry under a -BuildRoots folder is dropped) and without Qt's
plugin and import paths, so that whatever the installed tree lacks is
missing here too, not found in the build's Qt. -ScaleFactor draws it as at
that display scaling (QT_SCALE_FACTOR), for the screenshot.

    run-installed-windows.ps1 -Program <zclient.exe> -Screenshot <png>
                              [-BuildRoots <folder>,...] [-ScaleFactor 1.5]
                              [-Port 8765] [-StartPageName welcome.html]
                              [-AppcastPath /zclient/appcast.xml]
#>
param(
    [Parameter(Mandatory)] [string] $Program,
    [Parameter(Mandatory)] [string] $Screenshot,
    [string[]] $BuildRoots = @(),
    [double] $ScaleFactor = 0,
    [int] $Port = 8765,
    [string] $StartPageName = 'welcome.html',
    [string] $AppcastPath = '',
    [int] $TimeoutSeconds = 120
)
$ErrorActionPreference = 'Stop'
Set-StrictMode -Version Latest
# .NET resolves relative paths against its own current folder, not PowerShell's.
$Screenshot = [IO.Path]::GetFullPath((Join-Path (Get-Location) $Screenshot))

# What the client and its second start inherit: a player's environment.
foreach ($name in 'QT_PLUGIN_PATH', 'QT_QPA_PLATFORM_PLUGIN_PATH', 'QML2_IMPORT_PATH',
                  'QML_IMPORT_PATH', 'QT_SCALE_FACTOR') {
    Remove-Item -Path "Env:$name" -ErrorAction SilentlyContinue
}
$roots = @($BuildRoots | Where-Object { $_ } | ForEach-Object {
    [IO.Path]::TrimEndingDirectorySeparator([IO.Path]::GetFullPath($_)) })
$kept = @()
foreach ($entry in ($env:PATH -split [IO.Path]::PathSeparator)) {
    if (-not $entry) { continue }
    # An entry that is no path at all (quoted, say) is compared as it stands.
    try { $full = [IO.Path]::TrimEndingDirectorySeparator([IO.Path]::GetFullPath($entry)) }
    catch { $full = $entry }
    $under = $roots | Where-Object {
        $full.Equals($_, 'OrdinalIgnoreCase') -or
        $full.StartsWith($_ + [IO.Path]::DirectorySeparatorChar, 'OrdinalIgnoreCase') }
    if ($under) { Write-Host "run-installed-windows: off PATH: $entry" } else { $kept += $entry }
}
$env:PATH = $kept -join [IO.Path]::PathSeparator
if ($ScaleFactor -gt 0) { $env:QT_SCALE_FACTOR = "$ScaleFactor" }

$demo = Join-Path $PSScriptRoot '../../demo/demo_server.py'
$serverOut = Join-Path ([IO.Path]::GetTempPath()) 'zclient-demo-server.out'
$serverLog = Join-Path ([IO.Path]::GetTempPath()) 'zclient-demo-server.log'
$server = Start-Process -FilePath python -PassThru -NoNewWindow `
    -ArgumentList $demo, '--port', $Port, '--start', $StartPageName `
    -RedirectStandardOutput $serverOut -RedirectStandardError $serverLog
$serverDeadline = (Get-Date).AddSeconds(30)
while (-not ((Test-Path $serverOut) -and (Select-String -Quiet -Path $serverOut -Pattern '^PORT '))) {
    if ($server.HasExited -or (Get-Date) -gt $serverDeadline) {
        throw "the demo server did not start: $(Get-Content -Raw $serverLog)"
    }
    Start-Sleep -Milliseconds 200
}
$StartPage = "http://127.0.0.1:$Port/pages/$StartPageName"

# The title as served: the demo server sends the page's file as it is, read
# here as the UTF-8 it is. Read from the file, so that the server's log
# holds the client's requests alone.
$pageFile = Join-Path $PSScriptRoot "../../demo/pages/$StartPageName"
$html = [IO.File]::ReadAllText($pageFile, [Text.Encoding]::UTF8)
if ($html -notmatch '<title>([^<]*)</title>') { throw "no title in $pageFile" }
$served = $Matches[1]
if ($served -notmatch '[^\u0000-\u007F]') {
    throw "the start page's title '$served' has no letter beyond ASCII: it would prove nothing"
}
$expected = "Zelvan Okey - $served"

function Save-Screen([string] $path) {
    Add-Type -AssemblyName System.Windows.Forms, System.Drawing
    $bounds = [System.Windows.Forms.Screen]::PrimaryScreen.Bounds
    $bitmap = New-Object System.Drawing.Bitmap $bounds.Width, $bounds.Height
    $graphics = [System.Drawing.Graphics]::FromImage($bitmap)
    $graphics.CopyFromScreen($bounds.Location, [System.Drawing.Point]::Empty, $bounds.Size)
    $bitmap.Save($path, [System.Drawing.Imaging.ImageFormat]::Png)
    $graphics.Dispose()
    $bitmap.Dispose()
}

Add-Type -Namespace ZClientCheck -Name Window -MemberDefinition @'
[DllImport("user32.dll")] public static extern bool ShowWindow(IntPtr window, int command);
[DllImport("user32.dll")] public static extern bool IsIconic(IntPtr window);
'@

# Whether the server has been asked for the appcast yet.
$appcastRequest = "`"GET $AppcastPath "
function Test-AppcastAsked {
    (Test-Path $serverLog) -and "$(Get-Content -Raw -Encoding utf8 $serverLog)".Contains($appcastRequest)
}

$client = Start-Process -FilePath $Program -PassThru
$caption = ''
$appcast = 'not checked'
$appcastEarly = $false
$secondStart = 'not tried'
$deadline = (Get-Date).AddSeconds($TimeoutSeconds)
try {
    while ((Get-Date) -lt $deadline) {
        Start-Sleep -Milliseconds 500
        $client.Refresh()
        if ($client.HasExited) {
            throw "zclient.exe ended (exit code $($client.ExitCode)) before its caption read '$expected'"
        }
        # Read before the caption: a request in the log here came before the
        # start page could be on the screen (the updater starts a second
        # after the page has loaded; the caption is read every half second).
        $appcastEarly = $AppcastPath -and (Test-AppcastAsked)
        $caption = $client.MainWindowTitle
        if ($caption -ceq $expected) { break }
    }
    # The updater looks once the start page is on the screen, and only then.
    if ($AppcastPath -and $caption -ceq $expected) {
        if ($appcastEarly) {
            $appcast = 'the appcast was asked for before the start page was in'
        } else {
            $appcast = 'the appcast was never asked for'
            $askedBy = (Get-Date).AddSeconds(30)
            while ((Get-Date) -lt $askedBy) {
                if (Test-AppcastAsked) { $appcast = 'ok'; break }
                Start-Sleep -Milliseconds 200
            }
        }
    }
    # A second start, the player's from the Start menu while the client is
    # minimized: it hands over and ends, and the first one comes back.
    if ($caption -ceq $expected) {
        $window = $client.MainWindowHandle
        [void] [ZClientCheck.Window]::ShowWindow($window, 6)  # SW_MINIMIZE
        Start-Sleep -Seconds 1
        $second = Start-Process -FilePath $Program -PassThru
        if (-not $second.WaitForExit(30000)) {
            Stop-Process -Id $second.Id -Force
            $secondStart = 'the second start did not end within 30 s'
        } elseif ($second.ExitCode -ne 0) {
            $secondStart = "the second start ended with exit code $($second.ExitCode)"
        } else {
            $secondStart = 'the first client did not come back'
            $backBy = (Get-Date).AddSeconds(10)
            while ((Get-Date) -lt $backBy) {
                if (-not [ZClientCheck.Window]::IsIconic($window)) { $secondStart = 'ok'; break }
                Start-Sleep -Milliseconds 200
            }
        }
        $client.Refresh()
        if ($client.HasExited) { $secondStart = 'the first client ended during the second start' }
    }
    # Let the page paint before the picture is taken.
    Start-Sleep -Seconds 2
    Save-Screen $Screenshot
} finally {
    if (-not $client.HasExited) { Stop-Process -Id $client.Id -Force }
    Stop-Process -Id $server.Id -Force -ErrorAction SilentlyContinue
    $server.WaitForExit()
}

$failures = @()
if ($caption -cne $expected) {
    $failures += "the caption reads '$caption', not '$expected'"
}
if ($secondStart -ne 'ok') {
    $failures += "hand-over: $secondStart"
}
if ($AppcastPath) {
    if ($appcast -ne 'ok') { $failures += "updater: $appcast" }
    # Set by the client before WinSparkle starts, so that it never asks the
    # player whether to look: in the player's own part of the registry.
    $settings = 'HKCU:\Software\Zelvan\Zelvan Okey\WinSparkle'
    try { $check = Get-ItemPropertyValue -Path $settings -Name CheckForUpdates } catch { $check = 'none' }
    if ($check -ne '1') { $failures += "updater: $settings has CheckForUpdates '$check', not '1'" }
}
# The client asked for the descriptor, then for the start page it named; the
# second start, which handed over, asked for nothing.
$log = Get-Content -Raw -Encoding utf8 $serverLog
$descriptorRequests = ([regex]::Matches($log, 'GET /zclient/menu\.php')).Count
if ($descriptorRequests -ne 1) {
    $failures += "the descriptor was asked for $descriptorRequests times, not once"
}
$path = ([Uri] $StartPage).AbsolutePath
foreach ($request in @('GET /zclient/menu.php?id=-1&version=2 ', "GET $path ")) {
    if (-not $log.Contains("`"$request" + 'HTTP/1.1" 200')) {
        $failures += "the server never answered '$request' with 200"
    }
}
if ($failures) {
    $failures | ForEach-Object { Write-Host "run-installed-windows: $_" }
    Write-Host "--- the server's log"
    Write-Host $log
    exit 1
}
Write-Host "run-installed-windows: the start page loaded; the caption reads '$caption'"
