#pragma once

// Optional texts on the channels: a missing text travels as the codec's null.

#include "platform/embedding/channel_value.h"

#include <QString>

#include <optional>

namespace kaliro::core_control {

inline embedding::ChannelValue textOrNone(const std::optional<QString>& text)
{
    return text ? embedding::ChannelValue(text->toStdString()) : embedding::ChannelValue();
}

// Anything but a text (null included) reads as no text.
inline std::optional<QString> noneOrText(const embedding::ChannelValue& value)
{
    if (const auto* text = value.getIf<std::string>())
        return QString::fromStdString(*text);
    return std::nullopt;
}

}  // namespace kaliro::core_control
