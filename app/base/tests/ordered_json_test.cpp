/*
 * Checks the compact JSON writer byte for byte. Members come out in the order given, zeta before
 * alpha, where a QJsonObject would sort them by key.
 */
#include "app/base/ordered_json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace kaliro {
namespace {

TEST(OrderedJson, KeepsMemberOrderAndWritesEveryKind)
{
    const QByteArray text = compactJsonObject({
        {"zeta", QString("z")},
        {"alpha", nullptr},
        {"count", qint64{-42}},
        {"on", true},
        {"off", false},
        {"absent", optionalJsonText(std::nullopt)},
        {"present", optionalJsonText(QString("p"))},
    });
    // An absent optional text is written as null, so its member stays in the object.
    EXPECT_EQ(text, R"({"zeta":"z","alpha":null,"count":-42,"on":true,"off":false,"absent":null,"present":"p"})");
}

TEST(OrderedJson, EscapesOnlyQuotesBackslashesAndControls)
{
    // The input is a QString so that a case can carry a zero character, which would end a plain C
    // string.
    struct Case {
        QString input;
        QByteArray written;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\Users\\me", R"("C:\\Users\\me")"},
        {"a\nb\rc\td\be\ff", R"("a\nb\rc\td\be\ff")"},
        {QString(QChar(0x01)) + QChar(0x1F) + QChar(0x00), R"("\u0001\u001f\u0000")"},
        {"/slash and \x7f stay", "\"/slash and \x7f stay\""},
        {"中文 ✓ 🛬", "\"中文 ✓ 🛬\""},
    };
    for (const Case& c : cases) {
        QByteArray out;
        // The function appends to the buffer and adds the surrounding quotes itself, so an empty
        // input still yields two quotes.
        appendJsonString(out, c.input);
        EXPECT_EQ(out, c.written) << c.input.toStdString();
        // Whatever is written reads back as the same text.
        const QByteArray object = compactJsonObject({{"k", c.input}});
        EXPECT_EQ(QJsonDocument::fromJson(object).object().value("k").toString(), c.input);
    }
}

}  // namespace
}  // namespace kaliro
