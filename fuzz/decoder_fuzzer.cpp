/*
 * Passes each libFuzzer input to the decoder check, which aborts on failure.
 */
#include "fuzz/decoder_property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kaliro::fuzz::checkDecoderInput(data, size);
    return 0;
}
