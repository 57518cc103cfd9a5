#pragma once

#include "DayRecord.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The arithmetic and the texts of the statistics pages, free of widgets so they are checked without
// a display. Scores are whole percent of good time; -1 means "not available" throughout.
namespace views::statistics {

constexpr int kGoodScore = 80;
constexpr int kDialMaximum = 1440;
constexpr int kDefaultWorkLimit = 480; // minutes; the limit of every page but today's
constexpr int kEmptyAxisTop = 540;     // minutes
constexpr int kAxisStep = 180;         // minutes
constexpr int kLargestAxisTop = 2147483647 / kAxisStep * kAxisStep;

// good × 100 ÷ (good + bad), truncated; -1 when a value is negative or both are 0.
int dayScore(int good, int bad);
// A stored day's score: the formula, or the day's substitute score when nothing was measured.
int recordScore(int good, int bad, int randomScore);

// Change of a shown score against the previous day's record.
struct Change {
    bool shown = false;
    int diff = 0;
};
Change scoreChange(int score, int previousGood, int previousBad, int previousRandom);
// Change of one average against another (both must be available).
Change averageChange(int score, int previousScore);

// How a change reads: better (teal), worse (orange) or even (black).
enum class Tone { Even, Better, Worse };
Tone scoreTone(int diff);
// More work a day is worse.
Tone workTimeTone(int diffMinutes);

// The work-time dial: the first eight hours fill two thirds of it.
int dialValue(int minutes);
// Pixel size of the work time's numbers on a day page.
int workTimeNumberPixels(int minutes);

struct DurationParts {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};
DurationParts splitSeconds(int seconds);

enum class Headline {
    SmartCareOff,
    NoData,
    NotEnoughData, // something was counted, but no score to praise or fault
    Well,
    Distance,
    Posture,
    OverworkToday,
    OverworkOtherDays,
    SeveralProblems,
    ScoresNotReady
};

// The period a statistics page shows; the headline's words name it.
enum class Period { Today, Yesterday, Past7Days, Past30Days };

// Scores must be measured ones: a day's substitute score is no ground for praise.
struct HeadlineInput {
    bool today = false;
    bool distanceOn = true; // the switches matter only on the today page
    bool postureOn = true;
    bool restOn = true;
    bool attentionOn = false;
    int distance = -1;
    int posture = -1;
    int workMinutes = 0;
    int limit = kDefaultWorkLimit; // today: the continuous-work limit, else 480
    int todayWorkMinutes = 0;      // today's whole work time, for the first minute
};
Headline chooseHeadline(const HeadlineInput& input);

// Averages over the days of a period with work; -1 where no day counts.
struct PeriodAverages {
    int workDays = 0;
    int workMinutes = -1;
    int distance = -1;
    int posture = -1;
};
PeriodAverages averagePeriod(const QList<monitor::DayRecord>& days);

// Percent of good time in a detail window, or -1 for "no data".
int detailPercent(int good, int bad, bool noData);

// The work-time chart's vertical scale and layout.
int axisTop(int largestMinutes);
int barWidth(int count);
bool showsDateLabel(int index, int count);
// Grid lines at top × i ÷ 3 minutes: whole hours, evenly apart.
QList<int> gridLines(int axisTopMinutes);

// Rich text from a translated sentence: its own words go through `words`, each %n becomes the
// already formatted args[n - 1]. A translation may put the arguments anywhere; empty words make no
// run at all.
QString fillPattern(const QString& pattern, const QStringList& args,
                    const std::function<QString(const QString&)>& words);

// Texts built from the numbers above, translated in one context.
class Text {
    Q_DECLARE_TR_FUNCTIONS(Text)
public:
    // "1 h 2 min", "45 s", "1 h"; empty for 0.
    static QString duration(int seconds);
    // "+5%", "-5%", "0%"; "-" when not shown.
    static QString change(const Change& change);
    // "+1 h 15 min/day", "-30 min/day", "0 min/day".
    static QString workTimeChange(int diffMinutes);
    static QString headline(Headline headline, Period period = Period::Today);
    static QString distanceVerdict(int percent);
    static QString postureVerdict(int percent);
};

} // namespace views::statistics
