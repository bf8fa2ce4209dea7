<#
Signs the players' program or installers with the operator's code-signing
certificate, when the repository has one, so that SmartScreen meets a known
publisher rather than "Windows protected your PC". Run by
.github/workflows/windows.yml with PowerShell 7.

    sign-windows.ps1 <file> [<file> ...]

The certificate comes from the environment, which the workflow fills from
the repository's secrets and variables:
    SIGN_PFX_BASE64     the certificate with its private key, a PFX in base64
    SIGN_PFX_PASSWORD   its password
    SIGN_TIMESTAMP_URL  the certificate authority's RFC 3161 timestamp server,
                        so that the signature outlives the certificate
Without SIGN_PFX_BASE64 it signs nothing and says so. The password and the
certificate are never printed; the certificate is written to the runner's
temporary folder for signtool and removed after.
#>
param([Parameter(Mandatory, ValueFromRemainingArguments)] [string[]] $Files)
$ErrorActionPreference = 'Stop'
Set-StrictMode -Version Latest

if (-not $env:SIGN_PFX_BASE64) {
    $names = ($Files | ForEach-Object { Split-Path -Leaf $_ }) -join ', '
    Write-Host "::warning::Not signed: $names. No code-signing certificate is configured" `
        "(secrets WINDOWS_SIGN_PFX_BASE64 and WINDOWS_SIGN_PFX_PASSWORD); players will meet" `
        "SmartScreen's warning."
    exit 0
}
if (-not $env:SIGN_TIMESTAMP_URL) {
    throw 'A certificate is configured but no timestamp server: set the repository variable WINDOWS_SIGN_TIMESTAMP_URL to your certificate authority''s RFC 3161 address'
}

# The newest Windows SDK's signtool on the runner.
$signtool = Get-ChildItem "${env:ProgramFiles(x86)}\Windows Kits\10\bin\10.*\x64\signtool.exe" |
    Sort-Object { [version] $_.Directory.Parent.Name } | Select-Object -Last 1
if (-not $signtool) { throw 'signtool.exe not found in the Windows SDK' }

$pfx = Join-Path $env:RUNNER_TEMP "zclient-signing-$PID.pfx"
try {
    [IO.File]::WriteAllBytes($pfx, [Convert]::FromBase64String($env:SIGN_PFX_BASE64))
    # SHA-256 for the file and its timestamp (/td after /tr, or it is SHA-1).
    & $signtool.FullName sign /fd SHA256 /tr $env:SIGN_TIMESTAMP_URL /td SHA256 `
        /f $pfx /p $env:SIGN_PFX_PASSWORD $Files
    if ($LASTEXITCODE -ne 0) { throw "signtool sign ended with $LASTEXITCODE" }
    & $signtool.FullName verify /pa $Files
    if ($LASTEXITCODE -ne 0) { throw "signtool verify ended with $LASTEXITCODE" }
} finally {
    Remove-Item -Force -ErrorAction SilentlyContinue $pfx
}
Write-Host "Signed: $(($Files | ForEach-Object { Split-Path -Leaf $_ }) -join ', ')"
