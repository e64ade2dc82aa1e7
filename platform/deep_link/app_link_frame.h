#pragma once

#include <QByteArray>

#include <optional>
#include <string>

namespace kaliro::deep_link {

// What one start hands the running instance: its link, or none. The frame is a 4-byte
// big-endian length followed by the link's UTF-8 bytes; length 0 means no link. Links
// are bounded: a Windows command line holds at most 32767 characters.
inline constexpr qsizetype kMaxLinkBytes = 64 * 1024;
// The running instance's answer once it has taken the start over (and its link).
inline constexpr char kAcknowledgement = '\x06';
// Its answer when it has no room for the link: the start is not taken over.
inline constexpr char kRefusal = '\x15';

// A link longer than kMaxLinkBytes is left out: the start is still handed over.
QByteArray encodeAppLinkFrame(const std::optional<std::string>& link);

// Reads one frame from the bytes received so far.
struct AppLinkFrameRead {
    enum class Status { incomplete, complete, malformed };
    Status status = Status::incomplete;
    std::optional<std::string> link;  // when complete
};
AppLinkFrameRead readAppLinkFrame(const QByteArray& received);

}  // namespace kaliro::deep_link
