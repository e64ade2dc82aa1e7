#include "fuzz/share_text_property.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

// Replays the share-text fuzzer's corpus through the same property the fuzzer checks.
TEST(ShareTextCorpus, ReplaysEveryInput)
{
    const QDir corpus(QStringLiteral(SHARE_TEXT_CORPUS_DIR));
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        kaliro::fuzz::checkShareTextInput(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
    }
}
