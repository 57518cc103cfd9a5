#include "Palette.h"

#include <QRegularExpression>

#include <map>

namespace views::palette {

namespace {

struct Named {
    const char* name;
    const char* value;
};

// Colours as style sheets write them; the order follows the enum.
const Named kColours[] = {
    {"text", "rgb(48, 49, 51)"},           {"textSoft", "rgb(96, 98, 102)"},
    {"caption", "rgb(144, 147, 153)"},     {"muted", "rgb(116, 116, 116)"},
    {"disabled", "rgb(192, 196, 204)"},    {"brand", "rgb(0, 145, 173)"},
    {"brandLight", "rgb(75, 209, 235)"},   {"brandBright", "rgb(57, 209, 239)"},
    {"brandPale", "rgb(200, 236, 244)"},   {"brandEdge", "rgb(150, 226, 242)"},
    {"guide", "rgb(52, 194, 221)"},        {"highlight", "rgb(230, 248, 252)"},
    {"border", "rgb(226, 238, 241)"},      {"inputBorder", "rgb(208, 232, 238)"},
    {"track", "rgb(222, 231, 241)"},       {"field", "rgb(247, 249, 250)"},
    {"switchOff", "rgb(220, 223, 230)"},   {"buttonDisabled", "rgb(205, 214, 218)"},
    {"paper", "rgb(250, 252, 253)"},       {"cardTint", "rgb(246, 252, 254)"},
    {"accent", "rgb(255, 130, 50)"},       {"accentHover", "rgb(255, 150, 80)"},
    {"accentDeep", "rgb(235, 110, 30)"},   {"worse", "rgb(255, 99, 0)"},
    {"warning", "rgb(184, 0, 0)"},         {"headTilt", "rgb(255, 194, 0)"},
    {"chartText", "rgb(102, 102, 102)"},   {"chartEmpty", "rgb(204, 204, 204)"},
    {"chartLegend", "rgb(102, 100, 102)"},
};

// Values used in one place only, with the alpha forms style sheets read as they are written.
const Named kOthers[] = {
    {"textDark", "rgba(71,71,71,1)"},          {"mutedOpaque", "rgba(116,116,116,1)"},
    {"countdownShade", "rgba(195,239,226,1)"}, {"frameEdge", "rgba(0,0,0,40)"},
    {"buttonEdge", "rgba(99,99,99,200)"},      {"closeGlyph", "rgb(99,99,99)"},
    {"brandWash", "rgba(57,209,239,0.1)"},     {"whiteWash", "rgba(255, 255, 255, 40)"},
    {"bodyFont", "FZLanTingHeiS-R-GB"},        {"boldFont", "FZLanTingHeiS-DB1-GB"},
    {"uiFont", "\"Noto Sans CJK SC\", Lato"},  {"numberFont", "\"Gotham Book\""},
    {"numberBoldFont", "\"Gotham Medium\""},
};

const std::map<QString, QString>& values()
{
    static const std::map<QString, QString> table = [] {
        std::map<QString, QString> out;
        for (const Named& n : kColours)
            out[QLatin1String(n.name)] = QLatin1String(n.value);
        for (const Named& n : kOthers)
            out[QLatin1String(n.name)] = QLatin1String(n.value);
        return out;
    }();
    return table;
}

} // namespace

QColor colour(Colour which)
{
    const QString value = css(which);
    const QStringList parts = value.mid(4, value.size() - 5).split(QLatin1Char(','));
    return QColor(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt());
}

QString css(Colour which)
{
    return QLatin1String(kColours[static_cast<int>(which)].value);
}

QString styled(const QString& sheet)
{
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)"));
    QString out;
    int from = 0;
    auto match = token.globalMatch(sheet);
    while (match.hasNext()) {
        const QRegularExpressionMatch m = match.next();
        const auto value = values().find(m.captured(1));
        if (value == values().end())
            continue;
        out += sheet.mid(from, m.capturedStart() - from) + value->second;
        from = m.capturedEnd();
    }
    return out + sheet.mid(from);
}

QString styled(const char* sheet)
{
    return styled(QString::fromUtf8(sheet));
}

QFont applicationFont()
{
    return QFont(QStringLiteral("Noto Sans CJK SC"), 10);
}

QFont sized(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    return font;
}

QString run(const QString& style, const QString& text)
{
    return QStringLiteral("<font style = '") + styled(style) + QStringLiteral("'>") + text +
           QStringLiteral("</font>");
}

QString reminderRun(const QString& text, Colour colour)
{
    return run(QStringLiteral("font-size:18px;font-family:@bodyFont;color: ") + css(colour) +
                   QStringLiteral(";"),
               text.toHtmlEscaped());
}

} // namespace views::palette
