#pragma once

#include <windows.h>

namespace kaliro::win32host {

// Serialises the single-instance check of starts made at the same moment: held from
// before the search for a running window until the new window takes links. The wait is
// bounded, so a start that hangs cannot hold the others; an owner that ended without
// releasing it leaves it to the next.
class SingleInstanceLock {
public:
    static constexpr const wchar_t* kName = L"Local\\Kaliro.SingleInstance";
    static constexpr DWORD kWaitMs = 10000;

    explicit SingleInstanceLock(const wchar_t* name = kName, DWORD waitMs = kWaitMs);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    bool held() const { return m_held; }
    // Lets the next start go on; on the thread that took it.
    void release();

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};

}  // namespace kaliro::win32host
