#include "fuzz/corpus_replay.h"
#include "fuzz/share_text_property.h"

// Replays the share-text fuzzer's corpus through the same property the fuzzer checks.
TEST(ShareTextCorpus, ReplaysEveryInput)
{
    kaliro::fuzz::replayCorpus(QStringLiteral(SHARE_TEXT_CORPUS_DIR), kaliro::fuzz::checkShareTextInput);
}
