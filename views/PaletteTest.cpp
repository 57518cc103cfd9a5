#include "Palette.h"

#include <gtest/gtest.h>

namespace views::test {

namespace {

using palette::Colour;

// Each named colour reads the same through a style sheet token and through the enum, so painted
// and styled parts of a window cannot drift apart.
TEST(Palette, TokensAndColoursAgree)
{
    const struct {
        Colour colour;
        const char* token;
        QColor rgb;
    } cases[] = {
        {Colour::Text, "@text", QColor(48, 49, 51)},
        {Colour::Brand, "@brand", QColor(0, 145, 173)},
        {Colour::BrandLight, "@brandLight", QColor(75, 209, 235)},
        {Colour::Accent, "@accent", QColor(255, 130, 50)},
        {Colour::Track, "@track", QColor(222, 231, 241)},
        {Colour::Warning, "@warning", QColor(184, 0, 0)},
        {Colour::ChartLegend, "@chartLegend", QColor(102, 100, 102)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(palette::styled(c.token), palette::css(c.colour)) << c.token;
        EXPECT_EQ(palette::colour(c.colour), c.rgb) << c.token;
    }
}

TEST(Palette, StyledReplacesKnownNamesOnly)
{
    EXPECT_EQ(palette::styled("QLabel { color: @textSoft; font-family: @bodyFont; } a@2x.png @nothing"),
              QStringLiteral(
                  "QLabel { color: rgb(96, 98, 102); font-family: FZLanTingHeiS-R-GB; } a@2x.png @nothing"));
    EXPECT_EQ(
        palette::reminderRun(QStringLiteral("a < b"), Colour::Brand),
        QStringLiteral("<font style = 'font-size:18px;font-family:FZLanTingHeiS-R-GB;color: rgb(0, 145, "
                       "173);'>a &lt; b</font>"));
}

} // namespace

} // namespace views::test
