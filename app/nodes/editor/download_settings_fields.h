#pragma once

#include "app/nodes/editor/field_errors.h"
#include "app/nodes/editor/security_fields.h"
#include "app/nodes/editor/split_http_fields.h"

#include "zuel/transport/protocols/splithttp.pb.h"

#include <memory>

namespace kaliro::nodes::editor {

// The separate download connection of a SplitHTTP transport: address, port, a
// nested SplitHTTP form and its own security choice.
class DownloadSettingsFields {
public:
    explicit DownloadSettingsFields(const zuel::transport::protocols::splithttp::DownConfig* stored);
    DownloadSettingsFields(const DownloadSettingsFields&) = delete;
    DownloadSettingsFields& operator=(const DownloadSettingsFields&) = delete;

    QString address;
    QString port;

    SplitHttpFields& xhttp() { return *m_xhttp; }
    SecurityFields& security() { return *m_security; }

    // Keys "Port", "xhttp.…", "tls.…", "reality.…".
    FieldErrors validate();
    // A port beyond the uint32 range throws std::out_of_range.
    zuel::transport::protocols::splithttp::DownConfig buildConfig() const;

private:
    zuel::transport::protocols::splithttp::DownConfig m_stored;
    std::unique_ptr<SplitHttpFields> m_xhttp;
    std::unique_ptr<SecurityFields> m_security;
};

}  // namespace kaliro::nodes::editor
