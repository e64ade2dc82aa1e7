/*
 * Packs results and errors into reply lists whose length tells them apart: one element, even if
 * null, for success, three for failure.
 */
#include "platform/embedding/channel_error.h"

namespace kaliro::embedding {

ChannelValue wrapResult(ChannelValue result)
{
    return ChannelList{std::move(result)};
}

ChannelValue wrapChannelError(const ChannelError& error)
{
    return ChannelList{error.code, error.message, error.details};
}

ChannelValue wrapErrorMessage(std::string_view text)
{
    return ChannelList{text, "Error", nullptr};
}

}  // namespace kaliro::embedding
