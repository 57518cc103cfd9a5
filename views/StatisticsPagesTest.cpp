/*
 * Drives the statistics widgets as a user would see them: it renders them into images and samples
 * pixels, reads labels by object name, calls slots and clicks buttons, and watches the signals
 * that come out. Records go into a page first and refresh() or update() turns them into labels, so
 * expectations follow that call. The pages also read process-wide state, namely the active
 * settings profile, the main view flag and the camera context. The fixture sets the profile before
 * a test and puts it back afterwards, and a test that changes the camera state or the language
 * resets it itself.
 */
#include "AnalysisContext.h"
#include "AppResources.h"
#include "DayStatisticWgt.h"
#include "DistanceBar.h"
#include "DistanceWgt.h"
#include "HistogramWgt.h"
#include "InfomationWgt.h"
#include "MainView.h"
#include "MoreDaysWgt.h"
#include "PostureBar.h"
#include "SettingsModel.h"
#include "TimeBoard.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTranslator>
#include <QtMath>

#include <gtest/gtest.h>

namespace views::test {

namespace {

// Widgets cannot be constructed without a QApplication, and there can be only one per process, so
// it is created once and kept. It holds on to argc and argv, which are therefore static as well.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "StatisticsPagesTest";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

// Paints the widget without showing it. The size is set first and stays on the widget, so geometry
// such as barRect() or trackRect() matches the image only when it is read after this call.
QImage rendered(QWidget& widget, QSize size)
{
    widget.resize(size);
    return widget.grab().toImage();
}

// Rounds to the nearest pixel. Widget coordinates are used directly as image coordinates, which
// holds at a device pixel ratio of 1.
QColor pixel(const QImage& image, QPointF at)
{
    return image.pixelColor(at.toPoint());
}

// The colour a share of the way along a row's track.
QColor trackPixel(const QImage& image, const TimeRowsChart& chart, int row, double share)
{
    const QRect track = chart.trackRect(row);
    // Adding 0.0 turns the integer y into a double, since a braced QPointF does not accept a
    // narrowing conversion from int.
    return pixel(image, {track.left() + track.width() * share, track.center().y() + 0.0});
}

// Takes its arguments in the order work, distance good and bad, posture good and bad. The date is
// fixed and the substitute scores keep their defaults, so a test that depends on either sets it
// afterwards.
monitor::DayRecord record(int work, int distanceGood, int distanceBad, int postureGood, int postureBad)
{
    monitor::DayRecord day;
    day.date = QDate(2026, 12, 14);
    day.workTime = work;
    day.distanceGoodTime = distanceGood;
    day.distanceBadTime = distanceBad;
    day.postureGoodTime = postureGood;
    day.postureBadTime = postureBad;
    return day;
}

// Gives every test the same profile: distance, posture and rest switched on and a work limit of 60
// minutes. The profile is shared by the whole process, so the previous one is copied before it is
// changed.
class StatisticsPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        m_saved = settings::settingsModel().active;
        // A reference, so the lines below write into the shared model that the pages read.
        settings::ModeProfile& active = settings::settingsModel().active;
        active.distanceCalculateEnabled = active.postureCalculateEnabled = active.restCalculateEnabled = true;
        active.workTimeDuration = 60;
    }
    // Runs even when an ASSERT ended the test early, so changed settings and a set main view flag
    // do not reach the next test.
    void TearDown() override
    {
        settings::settingsModel().active = m_saved;
        views::mainView().active = false;
    }

private:
    settings::ModeProfile m_saved;
};

TEST_F(StatisticsPages, HistogramBarsScaleToTheAxisAndTheAverageIsALine)
{
    HistogramWgt chart;
    const QList<int> minutes{0, 60, 120, 240, 500, 300, 180};
    chart.set({"12-8", "12-9", "12-10", "12-11", "12-12", "12-13", "12-14"}, minutes, 200);
    const QImage image = rendered(chart, {560, 250});

    // Axis top 540 for a largest day of 500: (250 - 120) / 540 pixels a minute.
    EXPECT_DOUBLE_EQ(chart.pixelsPerMinute(), 130.0 / 540);
    // Index 4 is the day with 500 minutes, about 120 pixels high. Being a copy, the rectangle
    // still marks the old place after the chart is emptied below.
    const QRectF tallest = chart.barRect(4);
    EXPECT_NEAR(tallest.height(), 500 * 130.0 / 540, 0.01);
    EXPECT_DOUBLE_EQ(tallest.width(), 23);
    EXPECT_EQ(pixel(image, tallest.center()), HistogramWgt::barColour());
    // Two samples pin the top edge: y grows downwards, so 2 pixels below the top is still bar and
    // 3 pixels above it no longer is.
    EXPECT_EQ(pixel(image, {tallest.center().x(), tallest.top() + 2}), HistogramWgt::barColour());
    EXPECT_NE(pixel(image, {tallest.center().x(), tallest.top() - 3}), HistogramWgt::barColour());

    // The average crosses the gap between two bars.
    const double gap = (chart.barRect(0).right() + chart.barRect(1).left()) / 2;
    // In the gap no bar can supply the colour, so this shows that the line runs across the chart
    // and not just over the bars. The second sample, 6 pixels higher, limits its thickness.
    EXPECT_EQ(pixel(image, {gap, static_cast<double>(chart.averageY()) - 0.5}),
              HistogramWgt::averageColour());
    EXPECT_NE(pixel(image, {gap, static_cast<double>(chart.averageY()) - 6}), HistogramWgt::averageColour());

    // Setting empty lists has to clear the chart; a bar left over from the first data would still
    // colour this spot.
    chart.set({}, {}, 0);
    const QImage empty = rendered(chart, {560, 250});
    EXPECT_NE(pixel(empty, tallest.center()), HistogramWgt::barColour());
}

// Both rows are measured against the sum of the times, 60 here: good fills 45 ÷ 60 = 0.75 of its
// track and bad 0.25. Each row is sampled on both sides of its end, at 0.5 and 0.8 and at 0.2 and
// 0.3.
TEST_F(StatisticsPages, DistanceBarSharesOneScale)
{
    DistanceBar bar;
    bar.set(45, 15);
    const QImage image = rendered(bar, {640, 200});
    const auto at = [&](int row, double share) { return trackPixel(image, bar, row, share); };
    EXPECT_EQ(at(0, 0.5), DistanceBar::goodColour());
    EXPECT_EQ(at(0, 0.8), TimeRowsChart::trackColour());
    EXPECT_EQ(at(1, 0.2), DistanceBar::badColour());
    EXPECT_EQ(at(1, 0.3), TimeRowsChart::trackColour());

    bar.set(-5, 10); // a negative value counts as 0: all of the scale is bad time
    // The image is rendered before trackPixel runs, so the track is read at the size that was
    // painted.
    EXPECT_EQ(trackPixel(rendered(bar, {640, 200}), bar, 1, 0.9), DistanceBar::badColour());
}

TEST_F(StatisticsPages, PostureBarShowsEachSide)
{
    PostureBar bar;
    // The times add up to 100, so each is its own percentage. Good fills 60, the head row 10 + 0
    // and the body row 20 + 10 = 30. The body row is sampled at 0.15 and 0.25, once in each part,
    // since the second part continues where the first ends.
    bar.set(60, 10, 0, 20, 10);
    const QImage image = rendered(bar, {640, 200});
    const auto at = [&](int row, double share) { return trackPixel(image, bar, row, share); };
    EXPECT_EQ(at(0, 0.55), PostureBar::goodColour());
    EXPECT_EQ(at(0, 0.65), TimeRowsChart::trackColour());
    EXPECT_EQ(at(1, 0.05), PostureBar::headColour());
    EXPECT_EQ(at(1, 0.15), TimeRowsChart::trackColour());
    EXPECT_EQ(at(2, 0.15), PostureBar::bodyColour());
    EXPECT_EQ(at(2, 0.25), PostureBar::bodyColour());
    EXPECT_EQ(at(2, 0.35), TimeRowsChart::trackColour());
}

TEST_F(StatisticsPages, DialFillsClockwiseToItsValue)
{
    TimeBoard board;
    board.set(990, 1440); // 540 minutes of work
    const QImage image = rendered(board, {200, 200});
    const QPointF centre(100, 100);
    // Gives 93 pixels from the centre, inside the ring that the dial draws.
    const double radius = (200 - 12 - 2) / 2.0;
    const auto at = [&](double degrees) {
        const double a = qDegreesToRadians(degrees);
        // Degrees are counted counterclockwise from the right as in mathematics, so the sine is
        // negated for an image whose y grows downwards. Falling angles then follow the dial
        // clockwise, from 200 over the top at 90 to -40.
        return pixel(image, centre + QPointF(radius * std::cos(a), -radius * std::sin(a)));
    };
    // Accepts a range of blues and not one exact colour. The unfilled track is compared exactly
    // instead.
    const auto filled = [](const QColor& c) { return c.blue() > 150 && c.red() < 120; };
    EXPECT_TRUE(filled(at(200)));                   // near the start
    EXPECT_TRUE(filled(at(90)));                    // top
    EXPECT_TRUE(filled(at(45)));                    // 0.6875 of the sweep ends near 39 degrees
    EXPECT_EQ(at(0), TimeRowsChart::trackColour()); // not yet
    EXPECT_EQ(at(-40), TimeRowsChart::trackColour());
}

// Distance was not measured, so the stored 84 is shown and rated like a real score: 84 reaches 80
// and gets the good label. Posture is 30 of 100 and gets the advice label. Exactly one of the two
// labels is on view for each score.
TEST_F(StatisticsPages, YesterdayWithoutMeasurementShowsItsSubstituteScore)
{
    DayStatisticWgt page;
    page.setYesterday(true);
    monitor::DayRecord yesterday = record(300, 0, 0, 30, 70);
    yesterday.randomDistanceScore = 84;
    page.setRecords(yesterday, record(200, 95, 5, 90, 10));
    page.refresh();
    EXPECT_EQ(page.findChild<QLabel*>("labelDistanceScore")->text(), "84");
    // The page is never shown, so isVisible() would be false for every child. isHidden() tells
    // whether the label itself was hidden.
    EXPECT_FALSE(page.findChild<QLabel*>("labelDistanceGood")->isHidden());
    EXPECT_TRUE(page.findChild<QLabel*>("labelDistanceAdvice")->isHidden());
    EXPECT_EQ(page.findChild<QLabel*>("labelPostureScore")->text(), "30");
    EXPECT_TRUE(page.findChild<QLabel*>("labelPostureGood")->isHidden());
    EXPECT_FALSE(page.findChild<QLabel*>("labelPostureAdvice")->isHidden());
}

// Today scores 90 each time, and the previous days score 95, 90 and 80. One page serves all the
// cases, so every refresh has to replace the colour and number of the one before.
TEST_F(StatisticsPages, TodayChangeIsColouredByDirection)
{
    struct Case {
        monitor::DayRecord previous;
        QString number;
        QString colour;
    } cases[] = {
        {record(300, 95, 5, 0, 0), "-5%", "rgb(255, 99, 0)"},
        {record(300, 90, 10, 0, 0), "0%", "black"},
        {record(300, 80, 20, 0, 0), "+10%", "rgb(0, 145, 173)"},
    };
    DayStatisticWgt page;
    for (const Case& c : cases) {
        page.setRecords(record(30, 90, 10, 0, 0), c.previous);
        page.refresh();
        EXPECT_EQ(page.findChild<QLabel*>("labelDistanceScore")->text(), "90");
        const QString change = page.findChild<QLabel*>("labelDistanceChange")->text();
        // The ">" and "<" around the number make it match whole; without them "0%" would also be
        // found in "+10%". Both values go in with one arg() call, so percent signs in the number
        // are not taken for placeholders.
        EXPECT_TRUE(change.contains(QStringLiteral("color:%1;'>%2<").arg(c.colour, c.number)))
            << change.toStdString();
    }
}

TEST_F(StatisticsPages, TodayScoresWaitForTheFirstMinuteAndASwitchedOffScoreOffersToSwitchOn)
{
    DayStatisticWgt page;
    // The times alone would score 90, but with 0 minutes of work today the page holds the score
    // back.
    page.setRecords(record(0, 9, 1, 9, 1), {});
    page.refresh();
    EXPECT_EQ(page.findChild<QLabel*>("labelDistanceScore")->text(), "-");
    EXPECT_TRUE(page.findChild<QLabel*>("labelDayHeadline")->text().contains("looking after"));
    // A score that cannot be shown says why under the mouse.
    monitor::AnalysisContext& camera = monitor::analysisContext();
    const auto tip = [&](bool open, bool failed) {
        camera.cameraOpen = open;
        camera.cameraOpenFailed = failed;
        page.refresh();
        // The camera context is shared by the process, so the flags are cleared before returning.
        // The tooltip was already set by refresh() and stays readable.
        camera.cameraOpen = camera.cameraOpenFailed = false;
        return page.findChild<QWidget*>("widgetPostureScore")->toolTip();
    };
    EXPECT_EQ(tip(true, false), "Your score is being calculated. Check back in a minute.");
    EXPECT_EQ(tip(false, true), "The camera can't be used, so there is no posture score.");

    // The setting is changed before the page is told, so the page finds model and notification in
    // agreement. Index 1 of the stack is the view with the button that offers to switch distance
    // on.
    settings::settingsModel().active.distanceCalculateEnabled = false;
    page.setRecords(record(30, 9, 1, 9, 1), {});
    page.onDistanceCalculateEnableChanged(false);
    auto* stack = page.findChild<QStackedWidget*>("stackDistance");
    EXPECT_EQ(stack->currentIndex(), 1);
    QSignalSpy enable(&page, &DayStatisticWgt::sigEnableDistance);
    page.findChild<QPushButton*>("btnOpenDistance")->click();
    // Asserted and not just expected, because first() on an empty spy is invalid.
    ASSERT_EQ(enable.count(), 1);
    EXPECT_TRUE(enable.first().first().toBool());
}

// Opening the detail window hides the main one, clears the main view flag and emits
// sigShowMainWin(false). Back reverses all three, while close also emits sigCloseDetailPage, which
// back must not do: the count at the end is 1 after one of each.
TEST_F(StatisticsPages, DetailWindowTakesTheMainWindowsPlaceUntilBackOrClose)
{
    DayStatisticWgt page;
    page.setYesterday(true);
    page.setRecords(record(300, 45, 15, 0, 0), {});
    page.refresh();
    views::mainView().active = true;
    QSignalSpy showMain(&page, &DayStatisticWgt::sigShowMainWin);
    QSignalSpy closed(&page, &DayStatisticWgt::sigCloseDetailPage);

    page.onBtnDistanceDetailClicked();
    DistanceWgt* detail = page.distanceWindow();
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_FALSE(views::mainView().active);
    ASSERT_EQ(showMain.count(), 1);
    // takeFirst() also empties the spy, so the count of 1 after going back belongs to that step
    // alone.
    EXPECT_FALSE(showMain.takeFirst().first().toBool());
    EXPECT_EQ(detail->goodPercentText(), "75%");
    EXPECT_EQ(detail->badPercentText(), "25%");
    EXPECT_EQ(detail->verdictText(),
              "You were too close to the screen 25% of the time. Please look after your eyes.");
    EXPECT_TRUE(page.raiseOpenDetailWindow());

    detail->onBtnBackClicked();
    EXPECT_FALSE(detail->isVisible());
    EXPECT_TRUE(views::mainView().active);
    ASSERT_EQ(showMain.count(), 1);
    EXPECT_TRUE(showMain.takeFirst().first().toBool());
    EXPECT_FALSE(page.raiseOpenDetailWindow());

    page.setRecords(record(300, 0, 0, 0, 0), {});
    page.refresh();
    // The test goes on using the first pointer, so it relies on the page reopening the same window
    // with new contents. Times of 0/0 give no percentage, and dashes take its place.
    page.onBtnDistanceDetailClicked();
    EXPECT_EQ(detail->goodPercentText(), "- ");
    EXPECT_EQ(detail->badPercentText(), " - ");
    EXPECT_EQ(detail->verdictText(), "No data yet");
    detail->onBtnClose();
    EXPECT_FALSE(detail->isVisible());
    EXPECT_TRUE(views::mainView().active);
    EXPECT_EQ(closed.count(), 1);
}

// Only days with work count. The period has two days of 135 minutes and the one before four days
// of 60, so the change is +75 minutes; dividing by all seven days would give about 38 against 34.
// Distance goes from 95 to 90 and posture from 50 to 60, and posture, being below 80, decides the
// headline.
TEST_F(StatisticsPages, MultiDayPagesCompareOnlyThePastSevenDays)
{
    QList<monitor::DayRecord> period;
    QList<monitor::DayRecord> previous;
    for (int i = 0; i < 7; ++i) {
        period.append(record(i < 2 ? 135 : 0, 90, 10, 60, 40));
        period.last().date = QDate(2026, 12, 7 + i);
        previous.append(record(i < 4 ? 60 : 0, 95, 5, 50, 50));
    }
    MoreDaysWgt week;
    week.setMode(MoreDaysWgt::Past7Days);
    week.update(period, previous);
    const auto text = [&](const MoreDaysWgt& page, const char* name) {
        return page.findChild<QLabel*>(name)->text();
    };
    EXPECT_EQ(text(week, "labelDistanceAverage"), "90");
    EXPECT_EQ(text(week, "labelPostureAverage"), "60");
    // The entities keep the text on one line: no-break spaces between its parts and a word joiner
    // after the slash.
    EXPECT_TRUE(text(week, "labelWorkTimeChange")
                    .contains("color:rgb(255, 99, 0);'>+1&nbsp;h&nbsp;15&nbsp;min/&#8288;day<"));
    EXPECT_TRUE(text(week, "labelDistanceChange").contains("color:rgb(255, 99, 0);'>-5%<"));
    EXPECT_TRUE(text(week, "labelPostureChange").contains("color:rgb(0, 145, 173);'>+10%<"));
    EXPECT_TRUE(text(week, "labelDayHeadline").contains("full of energy"));

    MoreDaysWgt month;
    month.setMode(MoreDaysWgt::Past30Days);
    month.update(period, {});
    EXPECT_TRUE(month.findChild<QLabel*>("labelWorkTimeChange")->isHidden());

    // The earlier period still has data, but without a current average there is nothing to
    // compare, so the change is a black dash and not a drop to zero.
    week.update({}, previous);
    EXPECT_EQ(text(week, "labelDistanceAverage"), "-");
    EXPECT_EQ(text(week, "labelWorkTimeAverage"), "-");
    EXPECT_TRUE(text(week, "labelDayHeadline").contains("No data yet"));
    EXPECT_TRUE(text(week, "labelWorkTimeChange").contains("color:black;'>-<"));
}

TEST_F(StatisticsPages, InformationBoxGrowsForALongMessageOnly)
{
    InfomationWgt box;
    box.setText(QStringLiteral("Turn on the camera first."));
    EXPECT_EQ(box.size(), QSize(InfomationWgt::kWidth, InfomationWgt::kHeight));
    const QString longText =
        QStringLiteral("This message is far longer than any the box was drawn for, ").repeated(6);
    box.setText(longText);
    box.show();
    // Lets the layout give the label its final size; before that its height says nothing about the
    // wrapped text.
    QApplication::processEvents();
    auto* message = box.findChild<QLabel*>("labelMessage");
    EXPECT_GT(box.height(), InfomationWgt::kHeight);
    EXPECT_EQ(box.width(), InfomationWgt::kWidth);
    // heightForWidth() is the height the wrapped message needs at this width, so a smaller label
    // would cut off lines.
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
}

// Each language in turn, with the fonts and the default locale the program sets for it.
void useLanguage(bool chinese)
{
    // Removes the previous language: destroying a QTranslator also uninstalls it. Only direct
    // children of the application are taken, so translators owned by others are left alone.
    qDeleteAll(
        QCoreApplication::instance()->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly));
    if (chinese)
        ASSERT_TRUE(resources::installTranslationAndFonts(QStringLiteral(LUMO_APP_DIR), true));
    else
        resources::installTranslationAndFonts(QStringLiteral(LUMO_APP_DIR), false);
    // A default-constructed QLocale takes this value, and the date labels on the chart depend on
    // it.
    QLocale::setDefault(chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                : QLocale(QLocale::English, QLocale::UnitedStates));
}

// Width of the text on one unwrapped line. The margin is set to 0 because a document adds its own
// by default, and the result is rounded up so that a fraction of a pixel too much still counts.
int richTextWidth(const QString& html, const QFont& font)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setHtml(html);
    return qCeil(document.idealWidth());
}

TEST_F(StatisticsPages, TextsFitTheirPlacesInBothLanguages)
{
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    const QLocale saved;
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        useLanguage(chinese);
        // Created after the language is set, so texts translated during construction are in the
        // right language too.
        DayStatisticWgt page;
        page.resize(715, 502);
        page.show();
        QApplication::processEvents();
        auto* headline = page.findChild<QLabel*>("labelDayHeadline");
        const int room = headline->contentsRect().width();
        // Relies on ScoresNotReady being the last enumerator and on the values running from 0
        // without gaps. A headline added after it would not be measured.
        for (int kind = 0; kind <= static_cast<int>(statistics::Headline::ScoresNotReady); ++kind) {
            for (const auto period : {statistics::Period::Today, statistics::Period::Yesterday,
                                      statistics::Period::Past7Days, statistics::Period::Past30Days}) {
                const QString text =
                    statistics::Text::headline(static_cast<statistics::Headline>(kind), period);
                EXPECT_LE(richTextWidth(text, headline->font()), room) << text.toStdString();
            }
        }

        // The longest durations a day holds stay inside the detail chart beside its tracks.
        PostureBar bar;
        // 86340 seconds, shown as "23 h 59 min" in English. All five times get this value, so both
        // sides of a row carry the longest label at once.
        const int longest = 23 * 3600 + 59 * 60;
        bar.set(longest, longest, longest, longest, longest);
        bar.resize(735, 200);
        const QFontMetrics metrics(palette::sized(bar.font(), 14));
        const QString duration = statistics::Text::duration(longest);
        const QString sides =
            PostureBar::tr("L") + ' ' + duration + "   " + PostureBar::tr("R") + ' ' + duration;
        // The label is taken to begin 14 pixels right of the track, and its end must stay within
        // the chart. The next check does the same on the left, where the row's name must fit
        // before the track.
        EXPECT_LE(bar.trackRect(1).right() + 14 + metrics.horizontalAdvance(sides), bar.width())
            << sides.toStdString();
        EXPECT_GE(bar.trackRect(2).left(), metrics.horizontalAdvance(PostureBar::tr("Tilted body")));

        // Day labels follow the language's way of writing a date.
        MoreDaysWgt week;
        week.setMode(MoreDaysWgt::Past7Days);
        QList<monitor::DayRecord> days{record(60, 1, 1, 1, 1)};
        days.first().date = QDate(2027, 1, 3);
        week.update(days, {});
        EXPECT_EQ(week.findChild<HistogramWgt*>()->labels(),
                  QStringList{chinese ? QStringLiteral("1-3") : QStringLiteral("Jan 3")});
    }
    // The loop ends in Chinese, and both translators and default locale are process-wide, so a
    // later test would otherwise find Chinese texts.
    useLanguage(false);
    QLocale::setDefault(saved);
}

} // namespace
} // namespace views::test
