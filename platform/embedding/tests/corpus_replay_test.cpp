#include "fuzz/corpus_replay.h"
#include "fuzz/decoder_property.h"

// Replays the decoder fuzzer's corpus through the same property the fuzzer checks.
TEST(DecoderCorpus, ReplaysEveryInput)
{
    kaliro::fuzz::replayCorpus(QStringLiteral(DECODER_CORPUS_DIR), kaliro::fuzz::checkDecoderInput);
}
