#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

namespace kaliro::fuzz {

// Runs a fuzzer's property on every input of its corpus directory, as the test
// command's replay of that corpus.
inline void replayCorpus(const QString& directory, void (*check)(const std::uint8_t*, std::size_t))
{
    const QDir corpus(directory);
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        check(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
    }
}

}  // namespace kaliro::fuzz
