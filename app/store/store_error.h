#pragma once

#include <QString>

#include <stdexcept>

namespace kaliro::store {

// Every failure of the local store. Carries SQLite's primary and extended result
// codes (0 where the failure did not come from SQLite), so callers can match on
// them: 2067 (SQLITE_CONSTRAINT_UNIQUE) above all.
class StoreError : public std::runtime_error {
public:
    StoreError(int primaryCode, int extendedCode, const QString& message)
        : std::runtime_error(message.toStdString()),
          m_primaryCode(primaryCode),
          m_extendedCode(extendedCode),
          m_message(message)
    {
    }
    explicit StoreError(const QString& message) : StoreError(0, 0, message) {}

    int primaryCode() const { return m_primaryCode; }
    int extendedCode() const { return m_extendedCode; }
    const QString& message() const { return m_message; }

private:
    int m_primaryCode;
    int m_extendedCode;
    QString m_message;
};

}  // namespace kaliro::store
