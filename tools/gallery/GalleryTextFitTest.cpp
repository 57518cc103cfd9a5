// Every text of every window fits its widget, in each interface language: English texts are longer
// than Chinese ones, and a window laid out for one may cut the other short.
#include "Gallery.h"
#include "GalleryTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <iterator>

namespace tools::gallery::test {
namespace {

using GalleryTextFit = GalleryTestBase;

TEST_F(GalleryTextFit, EveryTextFitsItsWidgetInEveryLanguage)
{
    for (const Language& language : languages())
        lookAtEveryShot(language, clippedTexts);
}

TEST_F(GalleryTextFit, FindsTextsWiderThanTheirWidgets)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    const QString longText = QStringLiteral("Pause reminders for 1 hour, then start them again");
    auto addFixed = [&](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        widget->setFixedWidth(60);
        layout->addWidget(widget);
    };
    addFixed(new QLabel(longText), "labelPlain");
    addFixed(new QLabel(QStringLiteral("<b>") + longText + QStringLiteral("</b>")), "labelRich");
    addFixed(new QPushButton(longText), "buttonText");
    // Room for the text but not for the box before it.
    auto* voice = new QCheckBox(QStringLiteral("Voice"));
    const int voiceWidth = voice->fontMetrics().horizontalAdvance(voice->text()) + 2;
    addFixed(voice, "checkBoxShort");
    voice->setFixedWidth(voiceWidth);
    // Wrapped to more lines than it has room for, and wrapped with room for all of them.
    auto* wrapped = new QLabel(longText);
    wrapped->setWordWrap(true);
    addFixed(wrapped, "labelWrapped");
    wrapped->setFixedHeight(20);
    auto* roomy = new QLabel(longText);
    roomy->setWordWrap(true);
    roomy->setFixedSize(200, roomy->heightForWidth(200));
    layout->addWidget(roomy);
    layout->addWidget(new QPushButton(longText)); // as wide as it needs
    auto* hidden = new QLabel(longText);
    hidden->setFixedWidth(60);
    layout->addWidget(hidden);
    hidden->hide();
    render(window);

    const TextFaults faults = clippedTexts(window);
    ASSERT_EQ(faults.size(), 5u) << QStringList(faults.begin(), faults.end()).join('\n').toStdString();
    const char* expected[] = {"QLabel labelPlain: ", "QLabel labelRich: ", "QPushButton buttonText: ",
                              "QCheckBox checkBoxShort: ", "QLabel labelWrapped: "};
    static_assert(std::size(expected) == 5);
    for (size_t i = 0; i < faults.size(); ++i)
        EXPECT_TRUE(faults[i].startsWith(QLatin1String(expected[i]))) << faults[i].toStdString();
    // A label's whole width is room for its text; a button keeps its frame.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(faults[i].endsWith(QLatin1String("has 60 px"))) << faults[i].toStdString();
    EXPECT_TRUE(faults[4].endsWith(QLatin1String("has 20 px"))) << faults[4].toStdString();
}

} // namespace
} // namespace tools::gallery::test
