/*
 * Pins the boundary of the narrow layout: 599.9 is narrow, 600 is not, and an unknown width counts
 * as narrow.
 */
#include "app/base/layout_model.h"

#include <gtest/gtest.h>

using namespace kaliro;

TEST(LayoutModel, NarrowWhileTheWidthIsUnknownOrBelow600)
{
    const std::vector<std::pair<std::optional<double>, bool>> cases{
        {std::nullopt, true}, {0, true}, {599.9, true}, {600, false}, {1600, false}};
    for (const auto& [width, narrow] : cases)
        EXPECT_EQ(isNarrowWindow(LayoutModel{width}), narrow) << width.value_or(-1);
}
