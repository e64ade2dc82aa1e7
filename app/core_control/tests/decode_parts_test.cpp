/*
 * Pins down how decodeParts splits a text into string views under a byte bound. One test compares
 * exact parts of short texts; the other joins the parts of a long text and expects the same bytes
 * back. The views own no bytes, so the source text must outlive them.
 */
#include "app/core_control/api_client/decode_parts.h"

#include <gtest/gtest.h>

using kaliro::core_control::decodeParts;

namespace {

TEST(DecodeParts, CutsLinksAtLineEndsWithinTheBound)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> parts;
    };
    const std::vector<Case> cases = {
        {"within the bound", "a://1\nb://2\n", {"a://1\nb://2\n"}},
        {"cut after the last whole line", "a://1\nb://2\nc://3\n", {"a://1\nb://2\n", "c://3\n"}},
        {"no line end at the end", "a://1\nb://2\nc://3", {"a://1\nb://2\n", "c://3"}},
        {"a long line alone", "a://1\nlong://123456789\nc://3\n", {"a://1\n", "long://123456789\n", "c://3\n"}},
        {"a long first line", "long://123456789\nc://3\n", {"long://123456789\n", "c://3\n"}},
        {"blank lines before the first link", "\n\na://1\nb://2\n", {"\n\na://1\n", "b://2\n"}},
        {"Base64 stays whole", "YTovLzEKYjovLzIKYzovLzMK\nYTovLzEK\n", {"YTovLzEKYjovLzIKYzovLzMK\nYTovLzEK\n"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string_view> got = decodeParts(c.text, 12);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.parts) << c.name;
    }
}

TEST(DecodeParts, EveryByteLandsInOnePartInOrder)
{
    std::string text;
    // A line is at most 36 bytes, far below 4096, so no single line can push a part over the
    // bound.
    for (int i = 0; i < 5000; ++i)
        text += "trojan://pw@127.0.0.3:443#node-" + std::to_string(i) + "\n";
    std::string joined;
    for (const std::string_view part : decodeParts(text, 4096)) {
        EXPECT_LE(part.size(), 4096u);
        EXPECT_EQ(part.back(), '\n');
        joined += part;
    }
    EXPECT_EQ(joined, text);
}

}  // namespace
