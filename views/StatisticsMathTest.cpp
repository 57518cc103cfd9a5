#include "StatisticsMath.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <limits>

namespace views::statistics {
namespace {

monitor::DayRecord day(int work, int distanceGood, int distanceBad, int postureGood, int postureBad)
{
    monitor::DayRecord record;
    record.workTime = work;
    record.distanceGoodTime = distanceGood;
    record.distanceBadTime = distanceBad;
    record.postureGoodTime = postureGood;
    record.postureBadTime = postureBad;
    return record;
}

TEST(StatisticsMathTest, DayScoresTruncateAndFallBackToTheStoredSubstitute)
{
    struct Case {
        int good, bad, random, expected;
    } cases[] = {
        {45, 15, 84, 75},                 // measured time wins over the substitute
        {2, 1, -1, 66},                   // truncated, not rounded
        {0, 0, 84, 84},                   // nothing measured: the substitute
        {0, 0, -1, -1},                   // and none stored
        {-1, -1, 84, -1},                 // never recorded
        {-1, 30, 84, -1},                 // half a record is no score
        {0, 10, 84, 0},                   // all bad is a real 0
        {2000000000, 2000000000, -1, 50}, // no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordScore(c.good, c.bad, c.random), c.expected) << c.good << "/" << c.bad;
}

TEST(StatisticsMathTest, ChangeAgainstThePreviousDayAndHowItReads)
{
    struct Case {
        int score, previousGood, previousBad, previousRandom;
        bool shown;
        QString text;
        Tone tone;
    } cases[] = {
        {90, 95, 5, -1, true, "-5%", Tone::Worse},
        {90, 90, 10, -1, true, "0%", Tone::Even},
        {90, 3, 1, -1, true, "+15%", Tone::Better},
        {90, 0, 0, 84, true, "+6%", Tone::Better}, // a day without measurement compares to its substitute
        {90, 0, 0, -1, false, "-", Tone::Even},
        {90, -1, -1, 84, false, "-", Tone::Even},
        {90, -1, 10, 84, false, "-", Tone::Even},
        {-1, 9, 1, 84, false, "-", Tone::Even},
    };
    for (const Case& c : cases) {
        const Change change = scoreChange(c.score, c.previousGood, c.previousBad, c.previousRandom);
        EXPECT_EQ(change.shown, c.shown) << c.score << " " << c.previousGood << "/" << c.previousBad;
        EXPECT_EQ(Text::change(change), c.text);
        if (change.shown) {
            EXPECT_EQ(scoreTone(change.diff), c.tone);
        }
    }
}

TEST(StatisticsMathTest, HeadlineCountsProblemsAndTheLastOneWins)
{
    struct Case {
        const char* what;
        HeadlineInput input;
        Headline expected;
    } cases[] = {
        {"distance only", {false, true, true, true, false, 75, 90, 60, 480}, Headline::Distance},
        {"posture only", {false, true, true, true, false, 90, 60, 60, 480}, Headline::Posture},
        {"both scores", {false, true, true, true, false, 75, 60, 60, 480}, Headline::SeveralProblems},
        {"score and overwork",
         {true, true, true, true, false, 90, 60, 61, 60, 200},
         Headline::SeveralProblems},
        {"overwork today", {true, true, true, true, false, 90, 90, 60, 60, 200}, Headline::OverworkToday},
        {"overwork another day",
         {false, true, true, true, false, 90, 90, 480, 480},
         Headline::OverworkOtherDays},
        {"all fine", {false, true, true, true, false, 80, 80, 479, 480}, Headline::Well},
        {"a 0 score is no problem", {false, true, true, true, false, 0, 90, 60, 480}, Headline::Well},
        {"nothing yesterday", {false, true, true, true, false, -1, -1, 0, 480}, Headline::NoData},
        {"everything off", {true, false, false, false, false, -1, -1, 0, 60}, Headline::SmartCareOff},
        {"only attention on", {true, false, false, false, true, -1, -1, 0, 60}, Headline::NoData},
        {"today's first minute", {true, true, false, true, false, -1, -1, 0, 60}, Headline::ScoresNotReady},
        {"after a break", {true, true, true, true, false, 90, 90, 0, 60, 200}, Headline::Well},
        {"nothing today, rest only",
         {true, false, false, true, false, -1, -1, 0, 60},
         Headline::NotEnoughData},
        {"an hour today, rest only", {true, false, false, true, false, -1, -1, 30, 60, 60}, Headline::Well},
        {"posture off, distance good", {true, true, false, true, false, 90, -1, 30, 60, 30}, Headline::Well},
        {"posture off, no distance yet",
         {true, true, false, true, false, -1, -1, 30, 60, 30},
         Headline::NotEnoughData},
        {"a day of work without a score",
         {false, true, true, true, false, -1, -1, 300, 480},
         Headline::NotEnoughData},
        {"a day of overwork without a score",
         {false, true, true, true, false, -1, -1, 500, 480},
         Headline::OverworkOtherDays},
        {"nothing today, with attention", {true, false, false, true, true, -1, -1, 0, 60}, Headline::NoData},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseHeadline(c.input), c.expected) << c.what;
}

TEST(StatisticsMathTest, HeadlinesAreRunsOfTwoKinds)
{
    EXPECT_EQ(
        Text::headline(Headline::Posture),
        "<font style = 'font-size:21px;font-family:FZLanTingHeiS-R-GB;'>Proper posture keeps you </font>"
        "<font style = 'font-size:29px;color:white;font-family:FZLanTingHeiS-DB1-GB;'>positive</font>");
    EXPECT_EQ(Text::headline(Headline::NoData),
              "<font style = 'font-size:21px;font-family:FZLanTingHeiS-R-GB;'>No data</font>");
}

// The Chinese headlines name the period of their page and no other.
TEST(StatisticsMathTest, HeadlinesNameTheirPeriod)
{
    static int argc = 1;
    static char name[] = "StatisticsMathTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(LUMO_APP_DIR "/languages/zh_CN.qm")));
    const struct {
        Period period;
        const char* word;
    } periods[] = {{Period::Today, "今天"},
                   {Period::Yesterday, "昨天"},
                   {Period::Past7Days, "过去7天"},
                   {Period::Past30Days, "过去30天"}};
    QCoreApplication::installTranslator(&chinese);
    for (const Headline headline : {Headline::Well, Headline::NotEnoughData}) {
        for (const auto& p : periods) {
            const QString text = Text::headline(headline, p.period);
            for (const auto& other : periods)
                EXPECT_EQ(text.contains(QString::fromUtf8(other.word)), &other == &p)
                    << text.toStdString() << " / " << other.word;
        }
    }
    QCoreApplication::removeTranslator(&chinese);
    EXPECT_EQ(Text::headline(Headline::NotEnoughData, Period::Yesterday),
              "<font style = 'font-size:21px;font-family:FZLanTingHeiS-R-GB;'>Not enough data for "
              "yesterday</font>");
}

TEST(StatisticsMathTest, DurationLabels)
{
    const std::pair<int, QString> cases[] = {
        {3725, "1hr2min"}, {45, "45sec"}, {3600, "1hr"}, {3605, "1hr5sec"}, {60, "1min"}, {0, ""}, {-5, ""},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Text::duration(seconds), text) << seconds;
}

TEST(StatisticsMathTest, WorkTimeChangePerDay)
{
    const std::tuple<int, QString, Tone> cases[] = {
        {75, "+1hr15min/day", Tone::Worse},
        {120, "+2hr/day", Tone::Worse},
        {-30, "-30min/day", Tone::Better},
        {-75, "-1hr15min/day", Tone::Better}, // a large decrease keeps its hours
        {0, "0min/day", Tone::Even},
    };
    for (const auto& [diff, text, tone] : cases) {
        EXPECT_EQ(Text::workTimeChange(diff), text) << diff;
        EXPECT_EQ(workTimeTone(diff), tone) << diff;
    }
}

TEST(StatisticsMathTest, DialAndNumberSize)
{
    const std::pair<int, int> dial[] = {{0, 0}, {240, 480}, {480, 960}, {540, 990}, {1440, 1440}, {-1, 0}};
    for (const auto& [minutes, value] : dial)
        EXPECT_EQ(dialValue(minutes), value) << minutes;
    EXPECT_EQ(workTimeNumberPixels(11 * 60 + 11), 40);
    EXPECT_EQ(workTimeNumberPixels(11 * 60 + 10), 48);
    EXPECT_EQ(workTimeNumberPixels(10 * 60 + 59), 48);
}

TEST(StatisticsMathTest, ChartAxisGridAndLabels)
{
    EXPECT_EQ(axisTop(500), 540);
    EXPECT_EQ(gridLines(540), (QList<int>{0, 180, 360, 540}));
    EXPECT_EQ(axisTop(0), 540);
    EXPECT_EQ(axisTop(540), 540);
    EXPECT_EQ(axisTop(541), 720);
    // Evenly labelled, the line at 480 included (0, 4, 8, 12 hours, not 0, 4, 12).
    EXPECT_EQ(gridLines(720), (QList<int>{0, 240, 480, 720}));
    EXPECT_EQ(gridLines(1440), (QList<int>{0, 480, 960, 1440}));
    // An edited record's largest values: the axis and its lines stay in range and in order.
    for (const int largest : {std::numeric_limits<int>::max(), kLargestAxisTop + 1, kLargestAxisTop}) {
        SCOPED_TRACE(largest);
        EXPECT_EQ(axisTop(largest), kLargestAxisTop);
        EXPECT_EQ(gridLines(axisTop(largest)),
                  (QList<int>{0, kLargestAxisTop / 3, kLargestAxisTop / 3 * 2, kLargestAxisTop}));
    }
    EXPECT_EQ(barWidth(7), 23);
    EXPECT_EQ(barWidth(30), 10);
    QList<int> labelled;
    for (int i = 0; i < 30; ++i)
        if (showsDateLabel(i, 30))
            labelled.append(i);
    EXPECT_EQ(labelled, (QList<int>{1, 8, 15, 22, 29}));
    EXPECT_TRUE(showsDateLabel(0, 7));
}

TEST(StatisticsMathTest, PeriodAveragesCountOnlyWorkingDays)
{
    const QList<monitor::DayRecord> period{
        day(100, 45, 15, 90, 10), // 75, 90
        day(200, 0, 0, 50, 50),   // no distance measured: not a distance day
        day(0, 100, 0, 100, 0),   // no work: ignored whole
        day(-1, 100, 0, 100, 0),
    };
    const PeriodAverages averages = averagePeriod(period);
    EXPECT_EQ(averages.workDays, 2);
    EXPECT_EQ(averages.workMinutes, 150);
    EXPECT_EQ(averages.distance, 75);
    EXPECT_EQ(averages.posture, 70);
    const PeriodAverages empty = averagePeriod({day(0, 1, 1, 1, 1)});
    EXPECT_EQ(empty.workDays, 0);
    EXPECT_EQ(empty.workMinutes, -1);
    EXPECT_EQ(empty.distance, -1);
}

TEST(StatisticsMathTest, DetailVerdicts)
{
    struct Case {
        int good, bad;
        bool noData;
        int percent;
        QString distance;
    } cases[] = {
        {45, 15, false, 75, "Too close in 25% of the time. Please be careful and protect your eyes."},
        {80, 20, false, 80, "Good PC distance! Occasionally too close. Please stay alert."},
        {99, 1, false, 99, "Good PC distance! Occasionally too close. Please stay alert."},
        {10, 0, false, 100, "Excellent PC distance! Keep it up."},
        {0, 0, false, -1, "No data"},
        {-1, -1, false, -1, "No data"},
        {10, 0, true, -1, "No data"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detailPercent(c.good, c.bad, c.noData), c.percent) << c.good << "/" << c.bad;
        EXPECT_EQ(Text::distanceVerdict(c.percent), c.distance);
    }
    EXPECT_EQ(Text::postureVerdict(60),
              "Posture to be improved, 40% of the time with tilted body or head. Avoid "
              "prolonged same posture. Stand up and relax.");
}

} // namespace
} // namespace views::statistics
