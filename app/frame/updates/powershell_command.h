#pragma once

#include <string>
#include <string_view>

// How the installer is handed to PowerShell, as pure functions so that the quoting is
// tested where there is no PowerShell. Free of Qt: the Windows launcher uses them.
namespace kaliro::frame {

// `text` as a PowerShell single-quoted string: inside one nothing is read as syntax
// but a single quote, which is doubled, and PowerShell takes the typographic single
// quotes (U+2018 to U+201B) for quotes too.
std::u16string powerShellLiteral(std::u16string_view text);

// The script that starts the installer `fileName` inside `directory`. The directory
// goes to Set-Location -LiteralPath, since Start-Process reads its file path as a
// wildcard pattern and a "[" in a user's folder name would make it miss or match
// another file; the file name (an installer name: letters, digits, "_" and ".")
// then starts from there. Any error stops the script.
std::u16string startInstallerScript(std::u16string_view directory, std::u16string_view fileName);

// PowerShell's arguments for a script: no profile, no prompts, no window, and the
// script as -EncodedCommand (Base64 of its UTF-16LE), so that the Windows command
// line's own quoting rules never see it.
std::u16string powerShellArguments(std::u16string_view script);

}  // namespace kaliro::frame
