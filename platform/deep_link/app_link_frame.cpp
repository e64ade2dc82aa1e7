/*
 * Encodes and decodes the length-prefixed frame that carries one link. The reader keeps no state:
 * the caller passes all bytes received so far again until the status is no longer incomplete.
 */
#include "platform/deep_link/app_link_frame.h"

#include <QtEndian>

namespace kaliro::deep_link {

namespace {
constexpr qsizetype kLengthBytes = 4;
}

QByteArray encodeAppLinkFrame(const std::optional<std::string>& link)
{
    // A link of exactly kMaxLinkBytes still fits; an empty link encodes like no link, as length 0.
    const bool carried = link && qsizetype(link->size()) <= kMaxLinkBytes;
    const qsizetype size = carried ? qsizetype(link->size()) : 0;
    QByteArray frame(kLengthBytes, '\0');
    qToBigEndian(quint32(size), frame.data());
    if (carried)
        frame.append(link->data(), size);
    return frame;
}

AppLinkFrameRead readAppLinkFrame(const QByteArray& received)
{
    using Status = AppLinkFrameRead::Status;
    if (received.size() < kLengthBytes)
        return {};
    const quint32 size = qFromBigEndian<quint32>(received.constData());
    // The length is judged before the body arrives. With length 3, 6 bytes are incomplete, 7
    // complete and 8 malformed.
    if (size > quint32(kMaxLinkBytes) || received.size() > kLengthBytes + qsizetype(size))
        return {Status::malformed, std::nullopt};
    if (received.size() < kLengthBytes + qsizetype(size))
        return {};
    if (size == 0)
        return {Status::complete, std::nullopt};
    return {Status::complete, std::string(received.constData() + kLengthBytes, size)};
}

}  // namespace kaliro::deep_link
