// The Windows installer start: pure Win32, no Qt (Debian has no Qt for mingw-w64).
#include "app/frame/updates/installer_launcher.h"
#include "app/frame/updates/powershell_command.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <stdexcept>
#include <string>

namespace kaliro::frame {
namespace {

// Converts in two calls: the first only measures, the second fills a string of that size.
// MB_ERR_INVALID_CHARS makes malformed UTF-8 an error instead of silently replacing characters.
// Empty text returns early because the API treats a length of 0 as a failure.
std::wstring widen(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0)
        throw std::runtime_error("the installer's path is not valid UTF-8");
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// wchar_t is 16 bits wide on Windows, so these two copy unit by unit and surrogate pairs survive
// unchanged.
std::u16string toU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }
std::wstring fromU16(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::runtime_error systemError(const std::string& what, DWORD code)
{
    return std::runtime_error(what + " (error " + std::to_string(code) + ")");
}

// The subject common name of the certificate that signed the file verified by `state`.
std::wstring signerCommonName(HANDLE state)
{
    // Each step may yield null, and the next is taken only from a non-null result; whichever is
    // missing, the answer is an empty name, which verifySignature refuses.
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!certificate || !certificate->pCert)
        return {};
    void* commonName = const_cast<char*>(szOID_COMMON_NAME);
    // The size counts the terminating null, so 1 means the certificate has no such name. A name of
    // 3 characters gives 4; the string is filled with all 4 and then cut back to 3, or the null
    // would spoil the comparison with the publisher.
    const DWORD size = CertGetNameStringW(certificate->pCert, CERT_NAME_ATTR_TYPE, 0, commonName, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring name(size, L'\0');
    CertGetNameStringW(certificate->pCert, CERT_NAME_ATTR_TYPE, 0, commonName, name.data(), size);
    name.resize(size - 1);
    return name;
}

// Authenticode over the open file, revocation checked along the whole chain, and the
// signer pinned: a valid signature of anyone else is refused too.
void verifySignature(const std::wstring& path, HANDLE file, const std::wstring& publisher)
{
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    // No dialog may appear, so the verdict comes back only as the return value.
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The signer has to be read between the verify and the close, since the close frees the state
    // that hWVTStateData refers to.
    const std::wstring signer = status == ERROR_SUCCESS ? signerCommonName(data.hWVTStateData) : std::wstring();
    // The close comes before either throw, so the state is released after a failed verification
    // too. Its own result is ignored; status keeps the verdict of the first call.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (status != ERROR_SUCCESS)
        throw systemError("the installer's signature is not valid", static_cast<DWORD>(status));
    if (signer.empty() || signer != publisher)
        throw std::runtime_error("the installer is not signed by the publisher");
}

std::wstring powerShellPath()
{
    wchar_t system[MAX_PATH];
    const UINT size = GetSystemDirectoryW(system, MAX_PATH);
    // On success the size excludes the null and is below MAX_PATH; a buffer that is too small
    // returns the size needed instead, and 0 is a failure.
    if (size == 0 || size >= MAX_PATH)
        throw systemError("cannot find the system directory", GetLastError());
    return std::wstring(system, size) + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
}

// Opens, verifies and starts an installer, in that order, and owns the handle that pins the file
// meanwhile. The handle outlives start, so the launcher has to live as long as the file must stay
// unchanged.
class WindowsInstallerLauncher final : public InstallerLauncher {
public:
    explicit WindowsInstallerLauncher(std::wstring publisher) : m_publisher(std::move(publisher)) {}
    ~WindowsInstallerLauncher() override
    {
        if (m_held != INVALID_HANDLE_VALUE)
            CloseHandle(m_held);
    }

    void start(const std::string& utf8Path) override
    {
        const std::wstring path = widen(utf8Path);
        const std::size_t slash = path.find_last_of(L"\\/");
        if (slash == std::wstring::npos)
            throw std::runtime_error("the installer's path is not absolute");
        // Held, with no sharing for writes or deletion, until the program ends: the file
        // that was verified is the one PowerShell starts.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Opening also fails while another process has the file open for writing, since this open
        // does not share write access.
        if (file == INVALID_HANDLE_VALUE)
            throw systemError("cannot open the installer", GetLastError());
        // The previous handle is closed only after the new one is open, so starting the same file
        // twice leaves no gap in which it could be changed.
        if (m_held != INVALID_HANDLE_VALUE)
            CloseHandle(m_held);
        m_held = file;
        verifySignature(path, file, m_publisher);

        const std::wstring program = powerShellPath();
        // C:\cache\KaliroInstaller_1.5.0.exe splits into C:\cache and KaliroInstaller_1.5.0.exe,
        // without the separator.
        const std::u16string script = startInstallerScript(toU16(path.substr(0, slash)), toU16(path.substr(slash + 1)));
        std::wstring commandLine = L"\"" + program + L"\" " + fromU16(powerShellArguments(script));
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line, so it gets a modifiable buffer.
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup, &process))
            throw systemError("cannot start PowerShell", GetLastError());
        // Closing these handles does not end PowerShell; start returns without waiting for it.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

private:
    std::wstring m_publisher;
    // INVALID_HANDLE_VALUE, not null, means nothing is held, since that is what CreateFileW
    // returns on failure.
    HANDLE m_held = INVALID_HANDLE_VALUE;
};

}  // namespace

std::unique_ptr<InstallerLauncher> platformInstallerLauncher(const std::string& publisher)
{
    return std::make_unique<WindowsInstallerLauncher>(widen(publisher));
}

}  // namespace kaliro::frame
