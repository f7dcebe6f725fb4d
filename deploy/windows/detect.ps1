# Detection script of an Intune Win32 app or a Configuration Manager application for the
# product the uninstall tool removes: output and exit code 0 while the product is there.
# Reasoned, not run: no PowerShell runs where the tool is built and tested.
$tool = Join-Path $env:ProgramData 'UninstallTool\UninstallConsole.exe'
$script = Join-Path $env:ProgramData 'UninstallTool\config.xml'
# Before the first removal the tool is not on the machine yet: the product counts as present.
if (-not (Test-Path $tool)) { 'uninstall tool not staged yet'; exit 0 }
$found = & $tool detect $script --all-users 2>$null
# 1 is absent; 2 (a script that cannot be used) is reported as present, never as success.
if ($LASTEXITCODE -ne 1) { if ($found) { $found } else { "detect ended with $LASTEXITCODE" } }
exit 0
