/*
 * Checks the arithmetic and the texts of the statistics pages against tables of inputs and exact
 * expected results, with several texts compared in English first and then in Chinese. Scores and
 * differences are computed from raw times, and the text functions turn such numbers into strings
 * that are compared whole. English is the text in the source itself, so its checks need no setup
 * but must run while no Chinese object is alive. Constructing a Chinese object creates the
 * application if needed, loads the translation and installs it; destroying it brings English back,
 * so tests stay independent of their order.
 */
#include "StatisticsMath.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

#include <limits>

namespace views::statistics {
namespace {

// The arguments run work, distance good and bad, posture good and bad, so day(100, 45, 15, 90, 10)
// scores 75 for distance and 90 for posture. Fields not set here, such as the date, keep the
// defaults of DayRecord.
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

// The formula is exercised through recordScore: 45/15 gives 4500 ÷ 60 = 75 and 2/1 gives 200 ÷ 3 =
// 66. The substitute counts only when both times are exactly 0, so a single -1 already means no
// score. The last row needs arithmetic wider than int, because 2000000000 × 100 and even the sum
// of the two times leave its range.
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

// The previous day is scored by the rules of recordScore before it is subtracted: 3/1 is 75, so a
// score of 90 reads "+15%", and 0/0 with a substitute of 84 reads "+6%". When either side has no
// score the change is not shown, which is different from a shown change of 0.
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
        // A hidden change has no tone to speak of, so the Even in those rows only fills the column
        // and is not compared.
        if (change.shown) {
            EXPECT_EQ(scoreTone(change.diff), c.tone);
        }
    }
}

// One problem gets its own headline and two become SeveralProblems. Both limits are inclusive: a
// score of 80 is still good, while 60 minutes against a limit of 60 is already overwork and 479
// against 480 is not. A score of -1 is no problem either, but without any score there is nothing
// to praise, which leads to the NoData, NotEnoughData and ScoresNotReady rows.
TEST(StatisticsMathTest, HeadlineCountsProblemsAndTheLastOneWins)
{
    struct Case {
        // Printed when a row fails, since the bare values of an input do not show which situation
        // they describe.
        const char* what;
        // Filled by position in the order HeadlineInput declares its members, so a member inserted
        // in the middle shifts the values of the rows below. Rows that stop at the limit leave
        // todayWorkMinutes at 0. That last value is what separates "after a break" from "today's
        // first minute": both have 0 continuous minutes, but the first has 200 for the whole day.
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

// Creates the application on the first call and returns the same object afterwards, because Qt
// allows one application object per process. Tests that stay in English never need it.
QCoreApplication& application()
{
    // QCoreApplication keeps a reference to argc and the pointer to argv, so both must live as
    // long as the application does; locals on the stack would be gone after the first call.
    static int argc = 1;
    static char name[] = "StatisticsMathTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The Chinese translation, installed while it lives; English needs none.
class Chinese {
public:
    Chinese()
    {
        // Must come first: a translator can only be installed once an application object exists.
        application();
        // LUMO_APP_DIR has to be a string literal, as it is joined with the rest of the path at
        // compile time.
        loaded = m_translator.load(QStringLiteral(LUMO_APP_DIR "/languages/zh_CN.qm"));
        QCoreApplication::installTranslator(&m_translator);
    }
    // The destructor body runs before m_translator is destroyed, so the application never holds a
    // pointer to a dead translator.
    ~Chinese() { QCoreApplication::removeTranslator(&m_translator); }
    Chinese(const Chinese&) = delete;
    Chinese& operator=(const Chinese&) = delete;
    // Result of loading the file, left for the test to assert, because the ASSERT macros of gtest
    // return from their function and do not compile in a constructor. Without the check a missing
    // file would show up as many text mismatches.
    bool loaded = false;

private:
    QTranslator m_translator;
};

// Drops the tags so that a sentence can be compared without its styling. It works on a copy, since
// remove() changes the string in place, and it leaves character entities as they are.
QString plain(const QString& html)
{
    return QString(html).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

// The two opening tags a headline is built from. The comparison is character by character, so the
// spaces around the equals signs count too.
const QString kNormal = "<font style = 'font-size:21px;font-family:FZLanTingHeiS-R-GB;'>";
const QString kEmphasis = "<font style = 'font-size:29px;color:white;font-family:FZLanTingHeiS-DB1-GB;'>";

// Compares the complete markup, where the tests after it look only at the words. A sentence
// alternates between normal and emphasised runs, each closed before the next one opens, and the
// space between two runs belongs to the normal one.
TEST(StatisticsMathTest, HeadlinesAreRunsOfTwoKinds)
{
    EXPECT_EQ(Text::headline(Headline::Posture),
              kNormal + "Sit up straight to feel </font>" + kEmphasis + "full of energy</font>");
    EXPECT_EQ(Text::headline(Headline::SmartCareOff),
              kEmphasis + "Smart care</font>" + kNormal + " is off</font>");
    EXPECT_EQ(Text::headline(Headline::NoData), kNormal + "No data yet</font>");
    // From here to the end of the test the texts are Chinese, so the English expectations have to
    // stay above this line.
    const Chinese chinese;
    ASSERT_TRUE(chinese.loaded);
    // The Chinese runs as they always were: no empty run where the sentence starts with its emphasis.
    EXPECT_EQ(Text::headline(Headline::Posture), kNormal + QString::fromUtf8("端正坐姿让您更</font>") +
                                                     kEmphasis + QString::fromUtf8("有活力</font>"));
    EXPECT_EQ(Text::headline(Headline::SmartCareOff), kEmphasis + QString::fromUtf8("智能呵护</font>") +
                                                          kNormal + QString::fromUtf8("已关闭</font>"));
    EXPECT_EQ(Text::headline(Headline::Well), kNormal + QString::fromUtf8("您今天表现</font>") + kEmphasis +
                                                  QString::fromUtf8("很好。</font>") + kNormal +
                                                  QString::fromUtf8("请继续保持。</font>"));
}

// One table serves both languages. Headlines that name no period appear with a single one, while
// Well and NotEnoughData are repeated because their wording changes with it, down to the word
// order in Chinese for the past 7 days.
TEST(StatisticsMathTest, HeadlineSentencesInBothLanguages)
{
    const struct Case {
        Headline headline;
        Period period;
        const char* english;
        const char* chinese;
    } cases[] = {
        {Headline::SmartCareOff, Period::Today, "Smart care is off", "智能呵护已关闭"},
        {Headline::NoData, Period::Today, "No data yet", "暂无数据"},
        {Headline::NotEnoughData, Period::Today, "Not enough data yet today", "今天的数据还不够"},
        {Headline::NotEnoughData, Period::Past30Days, "Not enough data for the past 30 days yet",
         "过去30天的数据还不够"},
        {Headline::Well, Period::Today, "You did well today. Keep it up.", "您今天表现很好。请继续保持。"},
        {Headline::Well, Period::Yesterday, "You did well yesterday. Keep it up.",
         "您昨天表现很好。请继续保持。"},
        {Headline::Well, Period::Past7Days, "You did well over the past 7 days. Keep it up.",
         "过去7天您表现很好。请继续保持。"},
        {Headline::Distance, Period::Today, "Keep your distance to protect your eyes",
         "保持距离，呵护眼睛健康"},
        {Headline::Posture, Period::Today, "Sit up straight to feel full of energy", "端正坐姿让您更有活力"},
        {Headline::OverworkToday, Period::Today, "Step away from the screen and look into the distance",
         "合上电脑，望望远方"},
        {Headline::OverworkOtherDays, Period::Past7Days, "Take breaks to balance work and rest",
         "适当休息，劳逸结合"},
        {Headline::SeveralProblems, Period::Today, "Take care of yourself while you work and study",
         "照顾好自己，健康工作学习"},
        {Headline::ScoresNotReady, Period::Today, "Tavrin Lumo is looking after your health.",
         "Tavrin Lumo 正在守护您的健康。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain(Text::headline(c.headline, c.period)), c.english);
    const Chinese chinese;
    ASSERT_TRUE(chinese.loaded);
    for (const Case& c : cases)
        EXPECT_EQ(plain(Text::headline(c.headline, c.period)), QString::fromUtf8(c.chinese)) << c.english;
}

// The headlines name the period of their page and no other, in either language.
TEST(StatisticsMathTest, HeadlinesNameTheirPeriod)
{
    // No entry may be contained in another, or the search for foreign words would hit by accident;
    // "today" is not part of "yesterday", and "past 7 days" is not part of "past 30 days".
    const struct {
        Period period;
        const char* word;
        const char* english;
    } periods[] = {{Period::Today, "今天", "today"},
                   {Period::Yesterday, "昨天", "yesterday"},
                   {Period::Past7Days, "过去7天", "past 7 days"},
                   {Period::Past30Days, "过去30天", "past 30 days"}};
    const auto check = [&](bool chinese) {
        for (const Headline headline : {Headline::Well, Headline::NotEnoughData}) {
            for (const auto& p : periods) {
                const QString text = Text::headline(headline, p.period);
                for (const auto& other : periods) {
                    const char* word = chinese ? other.word : other.english;
                    // The addresses tell whether both loops stand on the same entry, which works
                    // because both iterate by reference. The text must contain its own word and
                    // none of the other three, so each headline is searched four times.
                    EXPECT_EQ(text.contains(QString::fromUtf8(word)), &other == &p)
                        << text.toStdString() << " / " << word;
                }
            }
        }
    };
    check(false);
    {
        // The surrounding braces end the translation here, so that the last expectation of the
        // test sees English again.
        const Chinese chinese;
        ASSERT_TRUE(chinese.loaded);
        check(true);
    }
    EXPECT_EQ(Text::headline(Headline::NotEnoughData, Period::Yesterday),
              "<font style = 'font-size:21px;font-family:FZLanTingHeiS-R-GB;'>Not enough data for "
              "yesterday</font>");
}

// A translation may move or leave out the words around its arguments.
TEST(StatisticsMathTest, PatternsStyleTheirOwnWordsOnly)
{
    // Brackets stand in for the styling, which makes visible what fillPattern passes on as the
    // pattern's own words. In "1[ h ]2[ min]" the arguments stay outside, and in "100% %3" with
    // one argument neither percent sign is a placeholder, so the whole string is a single run.
    const auto bracket = [](const QString& words) { return "[" + words + "]"; };
    EXPECT_EQ(fillPattern("%1 h %2 min", {"1", "2"}, bracket), "1[ h ]2[ min]");
    EXPECT_EQ(fillPattern(QString::fromUtf8("%2后%1"), {"a", "b"}, bracket), QString::fromUtf8("b[后]a"));
    EXPECT_EQ(fillPattern("%1", {"%2"}, bracket), "%2"); // an argument's own text is left alone
    EXPECT_EQ(fillPattern("100% %3", {"a"}, bracket), "[100% %3]");
    EXPECT_EQ(fillPattern("", {"a"}, bracket), "");
}

// At most two units are shown. 3725 seconds are 1 h 2 min 5 s and lose the seconds, while 3605
// have no minutes and so keep their 5 s. Zero and negative durations give an empty string and not
// "0 s".
TEST(StatisticsMathTest, DurationLabels)
{
    const std::tuple<int, QString, const char*> cases[] = {
        {3725, "1 h 2 min", "1小时2分钟"},
        {45, "45 s", "45秒"},
        {3600, "1 h", "1小时"},
        {3605, "1 h 5 s", "1小时5秒"},
        {60, "1 min", "1分钟"},
        {0, "", ""},
        {-5, "", ""},
    };
    for (const auto& [seconds, text, chinese] : cases)
        EXPECT_EQ(Text::duration(seconds), text) << seconds;
    const Chinese chinese;
    ASSERT_TRUE(chinese.loaded);
    // Inside this loop the name chinese means the expected text and hides the translator object,
    // which is still alive and installed.
    for (const auto& [seconds, text, chinese] : cases)
        EXPECT_EQ(Text::duration(seconds), QString::fromUtf8(chinese)) << seconds;
}

// The sign is written once in front and the amount is split without it, so -75 becomes "-1 h 15
// min/day". The tone runs opposite to that of a score: more work is Worse. Zero has no sign but
// still names its unit.
TEST(StatisticsMathTest, WorkTimeChangePerDay)
{
    const std::tuple<int, QString, const char*, Tone> cases[] = {
        {75, "+1 h 15 min/day", "+1小时15分钟/天", Tone::Worse},
        {120, "+2 h/day", "+2小时/天", Tone::Worse},
        {-30, "-30 min/day", "-30分钟/天", Tone::Better},
        {-75, "-1 h 15 min/day", "-1小时15分钟/天", Tone::Better}, // a large decrease keeps its hours
        {0, "0 min/day", "0分钟/天", Tone::Even},
    };
    for (const auto& [diff, text, chinese, tone] : cases) {
        EXPECT_EQ(Text::workTimeChange(diff), text) << diff;
        EXPECT_EQ(workTimeTone(diff), tone) << diff;
    }
    const Chinese chinese;
    ASSERT_TRUE(chinese.loaded);
    for (const auto& [diff, text, chinese, tone] : cases)
        EXPECT_EQ(Text::workTimeChange(diff), QString::fromUtf8(chinese)) << diff;
}

TEST(StatisticsMathTest, DialAndNumberSize)
{
    // Up to 480 minutes each minute counts double, which gives 960 of 1440. The remaining 960
    // minutes share the other 480, half a step each: 540 minutes give 960 + 60 ÷ 2 = 990. Negative
    // input gives 0.
    const std::pair<int, int> dial[] = {{0, 0}, {240, 480}, {480, 960}, {540, 990}, {1440, 1440}, {-1, 0}};
    for (const auto& [minutes, value] : dial)
        EXPECT_EQ(dialValue(minutes), value) << minutes;
    EXPECT_EQ(workTimeNumberPixels(11 * 60 + 11), 40);
    EXPECT_EQ(workTimeNumberPixels(11 * 60 + 10), 48);
    EXPECT_EQ(workTimeNumberPixels(10 * 60 + 59), 48);
}

// The axis top is a multiple of 180 and at least 540, so 541 already moves it to 720. Four grid
// lines then split it into thirds.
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
        // Rounding the largest int up to the next multiple of 180 would overflow, so the top stops
        // at 2147483520. The expected lines divide by 3 before multiplying by 2 for the same
        // reason.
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
    // Every seventh day is labelled, counted back from the last one, so the newest of 30 days has
    // its date. With 7 bars even the first is labelled.
    EXPECT_EQ(labelled, (QList<int>{1, 8, 15, 22, 29}));
    EXPECT_TRUE(showsDateLabel(0, 7));
}

// Two days count for work, (100 + 200) ÷ 2 = 150. Distance has only the first of them, hence 75,
// while posture averages 90 and 50 to 70. The daily scores are averaged, not the summed times. A
// period without a working day yields -1 and not 0.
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

// The share in the sentence is the bad one, 100 - 75 = 25%. The wording changes at 80 and again at
// 100, so 99 still reads like 80. The noData flag overrides the times: 10/0 alone would be 100,
// but with the flag it is -1.
TEST(StatisticsMathTest, DetailVerdicts)
{
    struct Case {
        int good, bad;
        bool noData;
        int percent;
        QString distance;
        const char* chinese;
    } cases[] = {
        {45, 15, false, 75, "You were too close to the screen 25% of the time. Please look after your eyes.",
         "有25%的时间距离过近，请注意保护眼睛。"},
        {80, 20, false, 80, "Good distance from the screen, only now and then too close. Keep an eye on it.",
         "用机距离良好！偶尔过近，请注意。"},
        {99, 1, false, 99, "Good distance from the screen, only now and then too close. Keep an eye on it.",
         "用机距离良好！偶尔过近，请注意。"},
        {10, 0, false, 100, "Excellent distance from the screen! Keep it up.",
         "用机距离非常好！请继续保持。"},
        {0, 0, false, -1, "No data yet", "暂无数据"},
        {-1, -1, false, -1, "No data yet", "暂无数据"},
        {10, 0, true, -1, "No data yet", "暂无数据"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detailPercent(c.good, c.bad, c.noData), c.percent) << c.good << "/" << c.bad;
        EXPECT_EQ(Text::distanceVerdict(c.percent), c.distance);
    }
    EXPECT_EQ(Text::postureVerdict(60),
              "Your posture could be better: your head or body was tilted 40% of the "
              "time. Don't stay in one position too long; stand up and stretch.");
    const Chinese chinese;
    ASSERT_TRUE(chinese.loaded);
    for (const Case& c : cases)
        EXPECT_EQ(Text::distanceVerdict(c.percent), QString::fromUtf8(c.chinese)) << c.percent;
    EXPECT_EQ(
        Text::postureVerdict(60),
        QString::fromUtf8("坐姿有待改善，有40%的时间歪身或歪头。避免长时间保持同一姿势，起身放松一下吧。"));
    EXPECT_EQ(Text::postureVerdict(90),
              QString::fromUtf8("坐姿良好，偶尔有歪身或歪头。避免长时间保持同一姿势，起身放松一下吧。"));
    EXPECT_EQ(Text::postureVerdict(100), QString::fromUtf8("坐姿非常标准！请继续保持。"));
}

} // namespace
} // namespace views::statistics
