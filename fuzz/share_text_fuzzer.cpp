/*
 * Passes each libFuzzer input to the share text check, which aborts on failure.
 */
#include "fuzz/share_text_property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kaliro::fuzz::checkShareTextInput(data, size);
    return 0;
}
