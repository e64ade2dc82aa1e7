#include "platform/core_library/key_script.h"

#include <thread>

namespace kaliro::devcore {

KeyScript& KeyScript::instance()
{
    static KeyScript* script = new KeyScript;  // server threads may still use it at exit
    return *script;
}

void KeyScript::script(const std::string& method, const std::string& key, KeyAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_answers[{method, key}] = std::move(answer);
}

std::optional<KeyAnswer> KeyScript::answer(const std::string& method, const std::string& key) const
{
    std::optional<KeyAnswer> found;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_answers.find({method, key});
        if (it != m_answers.end())
            found = it->second;
    }
    // A delay stands for a slow node: it holds this call's server thread only.
    if (found && found->delay.count() > 0)
        std::this_thread::sleep_for(found->delay);
    return found;
}

void KeyScript::reset()
{
    std::lock_guard lock(m_mutex);
    m_answers.clear();
}

}  // namespace kaliro::devcore
