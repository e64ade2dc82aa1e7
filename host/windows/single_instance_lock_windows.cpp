// Windows only: the lock around the single-instance check.
#include "host/windows/single_instance_lock_windows.h"

namespace kaliro::win32host {

SingleInstanceLock::SingleInstanceLock(const wchar_t* name, DWORD waitMs) : m_mutex(CreateMutexW(nullptr, FALSE, name))
{
    if (!m_mutex)
        return;
    const DWORD waited = WaitForSingleObject(m_mutex, waitMs);
    // An abandoned mutex is owned by the waiter just like a signalled one; after a timeout or a
    // failed wait m_held stays false.
    m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

SingleInstanceLock::~SingleInstanceLock()
{
    release();
    if (m_mutex)
        CloseHandle(m_mutex);
}

void SingleInstanceLock::release()
{
    // Clearing m_held makes a second call harmless, so the destructor may follow an earlier
    // release.
    if (m_held)
        ReleaseMutex(m_mutex);
    m_held = false;
}

}  // namespace kaliro::win32host
