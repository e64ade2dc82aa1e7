#include "app/routing/rules/domain_validation.h"

#include <QString>

#include <gtest/gtest.h>

using kaliro::routing::isValidDomain;

TEST(DomainValidation, FollowsTheNameRule)
{
    struct Case {
        QString text;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("example.com"), true},
        {QStringLiteral("abc"), true},
        {QStringLiteral("EXAMPLE.COM"), true},
        {QStringLiteral("ABC"), true},
        {QStringLiteral("ab-.example.com"), true},  // a label may end in "-"
        {QStringLiteral("1password.com"), true},
        {QStringLiteral("a.bc"), true},
        {QStringLiteral("x.-ab"), true},  // only the first character may not be "-"
        {QString(100, QLatin1Char('a')) + QStringLiteral(".com"), true},  // labels past 63
        {QStringLiteral("ab"), false},
        {QStringLiteral("a.b"), false},
        {QStringLiteral("-example.com"), false},
        {QStringLiteral(".example.com"), false},
        {QStringLiteral("example..com"), false},
        {QStringLiteral("example.com."), false},
        {QStringLiteral("example.c0"), false},
        {QStringLiteral("192.168.1.1"), false},
        {QStringLiteral("ex_ample.com"), false},
        {QStringLiteral("bücher.de"), false},
        {QStringLiteral("xn--bcher-kva.xn--p1ai1"), false},
        {QStringLiteral(" example.com"), false},
        {QStringLiteral("example.com\n"), false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidDomain(c.text), c.valid) << c.text.toStdString();
}

// A text that drives a backtracking matcher of the name rule into exponential time
// (long runs of name characters that fail only at the end) is judged at once.
TEST(DomainValidation, JudgesAMegabyteAtOnce)
{
    QString hostile;
    hostile.reserve(1 << 20);
    while (hostile.size() < (1 << 20) - 1)
        hostile += QStringLiteral("a-");
    EXPECT_FALSE(isValidDomain(hostile + QLatin1Char('_')));
    EXPECT_TRUE(isValidDomain(hostile + QStringLiteral("ab")));
}
