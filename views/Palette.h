#pragma once

// The one place of the windows' colours and font families. Style sheets name them as "@name"
// (for example "color: @text; font-family: @bodyFont;") and go through styled(); painting code
// takes colour(). Changing a value here changes it in every window.

#include <QColor>
#include <QFont>
#include <QString>

namespace views::palette {

enum class Colour {
    Text,        // body text
    TextSoft,    // secondary text, units
    Caption,     // notes and captions
    Muted,       // day names, the guide's verdict
    Disabled,    // disabled text and check boxes
    Brand,       // titles, numbers, links, hovered buttons
    BrandLight,  // buttons, checked boxes, bars
    BrandBright, // the pop-ups' buttons, the distance bar
    BrandPale,   // checked but disabled
    BrandEdge,   // the edge of a hovered card
    Guide,       // the posture guide's advice
    Highlight,   // hovered and selected backgrounds
    Border,      // card edges
    InputBorder, // combo box and panel edges
    Track,       // empty part of bars and dials
    Field,       // disabled fields
    SwitchOff,   // a switch that is off, the disabled update button
    ButtonDisabled,
    Paper,       // the licence text's background
    CardTint,    // the posture guide's cards
    Accent,      // orange: bad time, the student mode, call-to-action buttons
    AccentHover, // orange of a hovered card button
    AccentDeep,  // orange of a hovered student button
    Worse,       // a score below the previous day's
    Warning,     // work time far past the rest interval
    HeadTilt,    // the head's share in the posture bar
    ChartText,   // histogram labels
    ChartEmpty,  // histogram labels of days without use
    ChartLegend, // the histogram's legend
};

QColor colour(Colour which);
// The value as a style sheet writes it: "rgb(r, g, b)".
QString css(Colour which);

// `sheet` with every "@name" of a colour (text, brand, ...; see Palette.cpp) or a font family
// (bodyFont, boldFont, uiFont, numberFont, numberBoldFont) replaced by its value.
QString styled(const QString& sheet);
QString styled(const char* sheet);

// `font` at another pixel size.
QFont sized(QFont font, int pixels);

// The font of every text whose style names no family (or one the machine lacks). Set by the
// program and the gallery alike, so the pictures show what users see; without it an English
// desktop falls back to its own sans-serif, which is wider than the texts were fitted to.
QFont applicationFont();

// Rich text: one run of `text` (already rich text) in the given style sheet, made with styled().
QString run(const QString& style, const QString& text);
// One run of a reminder's message: plain `text`, escaped here, in the 18 px body font and `colour`.
// Translators see only the plain text; the markup is made here.
QString reminderRun(const QString& text, Colour colour);

} // namespace views::palette
