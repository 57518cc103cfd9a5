/*
 * Turns recorded times into scores, averages, chart measures and the sentences shown with them. A
 * score is a whole percentage of good time, and -1 means there is nothing to score; that value
 * passes through the comparisons, averages and verdicts, so each one tests for a negative number
 * first. The numeric functions keep no state and return plain values. The Text functions turn such
 * values into translated strings, and headlines also get rich-text styling through fillPattern().
 */
#include "StatisticsMath.h"

#include "Palette.h"

#include <algorithm>
#include <cstdlib>

namespace views::statistics {

// The result is rounded down: 2 good and 1 bad give 200 / 3 = 66. It reaches 100 only when bad is
// 0. The 64-bit steps keep the sum and the multiplication by 100 from overflowing an int.
int dayScore(int good, int bad)
{
    if (good < 0 || bad < 0)
        return -1;
    const qint64 total = static_cast<qint64>(good) + bad;
    if (total <= 0)
        return -1;
    return static_cast<int>(static_cast<qint64>(good) * 100 / total);
}

// The fallback score counts only when both times are exactly 0; any measured time wins over it.
int recordScore(int good, int bad, int randomScore)
{
    if (good == 0 && bad == 0)
        return randomScore < 0 ? -1 : randomScore;
    return dayScore(good, bad);
}

// The difference is in percentage points: 80 after a day of 2 good and 1 bad is 80 - 66 = 14.
// Without a score on both sides the default Change is returned, which stands for no comparison.
Change scoreChange(int score, int previousGood, int previousBad, int previousRandom)
{
    if (score < 0 || previousGood < 0 || previousBad < 0)
        return {};
    const int previous = recordScore(previousGood, previousBad, previousRandom);
    if (previous < 0)
        return {};
    return {true, score - previous};
}

Change averageChange(int score, int previousScore)
{
    if (score < 0 || previousScore < 0)
        return {};
    return {true, score - previousScore};
}

Tone scoreTone(int diff)
{
    return diff > 0 ? Tone::Better : diff < 0 ? Tone::Worse : Tone::Even;
}

// The signs are the reverse of scoreTone(): more screen time is worse.
Tone workTimeTone(int diffMinutes)
{
    return diffMinutes > 0 ? Tone::Worse : diffMinutes < 0 ? Tone::Better : Tone::Even;
}

// The first 480 minutes take 960 of the dial's 1440 units, and the other 960 minutes share the
// last 480. Both formulas meet at 480 minutes, so the dial does not jump there: 240 gives 480, 480
// gives 960 and 1440 gives 1440.
int dialValue(int minutes)
{
    const int m = std::clamp(minutes, 0, 1440);
    return m <= 480 ? m * 2 : (m - 480) / 2 + 960;
}

// The smaller size needs both conditions: 11 h 11 min gets 40, while 11 h 10 min and 10 h 59 min
// keep 48.
int workTimeNumberPixels(int minutes)
{
    return minutes / 60 >= 11 && minutes % 60 > 10 ? 40 : 48;
}

DurationParts splitSeconds(int seconds)
{
    const int s = std::max(seconds, 0);
    return {s / 3600, s % 3600 / 60, s % 60};
}

// The order of the checks matters: switched-off features and missing data are dealt with before
// any score is judged. After that each problem overwrites the chosen headline, which does no harm
// because two or more problems give SeveralProblems anyway. Only a single problem is named.
Headline chooseHeadline(const HeadlineInput& in)
{
    if (in.today && !in.distanceOn && !in.restOn && !in.postureOn)
        return in.attentionOn ? Headline::NoData : Headline::SmartCareOff;
    // Today's scores need a minute of work before they mean anything.
    if (in.today && (in.distanceOn || in.postureOn) && in.todayWorkMinutes < 1)
        return Headline::ScoresNotReady;
    // Today with attention off goes on past this point and can still end as NotEnoughData below.
    if (in.distance < 0 && in.posture < 0 && in.workMinutes < 1 && (!in.today || in.attentionOn))
        return Headline::NoData;
    Headline chosen = Headline::Well;
    int problems = 0;
    if (in.distance >= 1 && in.distance < kGoodScore) {
        chosen = Headline::Distance;
        ++problems;
    }
    if (in.posture >= 1 && in.posture < kGoodScore) {
        chosen = Headline::Posture;
        ++problems;
    }
    if (in.workMinutes >= in.limit) {
        chosen = in.today ? Headline::OverworkToday : Headline::OverworkOtherDays;
        ++problems;
    }
    // Praise needs something measured: a score, or today's work time when it is all that is watched.
    const bool onlyWorkTimeWatched = in.today && !in.distanceOn && !in.postureOn;
    const bool measured =
        in.distance >= 0 || in.posture >= 0 || (onlyWorkTimeWatched && in.todayWorkMinutes >= 1);
    if (problems == 0 && !measured)
        return Headline::NotEnoughData;
    return problems >= 2 ? Headline::SeveralProblems : chosen;
}

// Days without work time are left out completely. Each average has its own divisor, so a day with
// work but no posture data counts for work and not for posture. Days weigh the same however long
// they were, and both steps round down: scores of 66 and 81 average 147 / 2 = 73. An average
// without any days keeps its default value.
PeriodAverages averagePeriod(const QList<monitor::DayRecord>& days)
{
    qint64 work = 0;
    qint64 distance = 0;
    qint64 posture = 0;
    int distanceDays = 0;
    int postureDays = 0;
    PeriodAverages result;
    for (const monitor::DayRecord& day : days) {
        if (day.workTime <= 0)
            continue;
        work += day.workTime;
        ++result.workDays;
        const int d = dayScore(day.distanceGoodTime, day.distanceBadTime);
        if (d >= 0) {
            distance += d;
            ++distanceDays;
        }
        const int p = dayScore(day.postureGoodTime, day.postureBadTime);
        if (p >= 0) {
            posture += p;
            ++postureDays;
        }
    }
    if (result.workDays > 0)
        result.workMinutes = static_cast<int>(work / result.workDays);
    if (distanceDays > 0)
        result.distance = static_cast<int>(distance / distanceDays);
    if (postureDays > 0)
        result.posture = static_cast<int>(posture / postureDays);
    return result;
}

// Unlike dayScore(), which rejects negative times, this counts them as 0: good -1 with bad 5 gives
// 0, not -1. If neither time is above 0 the result is still -1.
int detailPercent(int good, int bad, bool noData)
{
    if (noData)
        return -1;
    return dayScore(std::max(good, 0), std::max(bad, 0));
}

int axisTop(int largestMinutes)
{
    if (largestMinutes < 1)
        return kEmptyAxisTop;
    // At or above the largest value, so the tallest bar always fits under the top line; a
    // value past any real day (an edited record) tops out at the last step an int holds.
    const qint64 top = (static_cast<qint64>(largestMinutes) + kAxisStep - 1) / kAxisStep * kAxisStep;
    return static_cast<int>(std::min<qint64>(top, kLargestAxisTop));
}

// 7 bars get 44 - 21 = 23. From 15 bars on the formula turns negative and the fixed width of 10
// applies, as for 30.
int barWidth(int count)
{
    const int width = 44 - 3 * count;
    return width < 0 ? 10 : width;
}

// Up to 7 bars are all labelled; for 30 the labels fall on indexes 1, 8, 15, 22 and 29.
bool showsDateLabel(int index, int count)
{
    return count <= 7 || index % 7 == 1;
}

QList<int> gridLines(int axisTopMinutes)
{
    // Every line, 480 minutes too: leaving one out labelled the axis unevenly (0, 4, 12).
    QList<int> lines;
    // Multiplying before dividing makes the last line exactly the axis top: 1440 gives 0, 480, 960
    // and 1440. The product is 64-bit because a top near the int limit would overflow.
    for (int i = 0; i <= 3; ++i)
        lines.append(static_cast<int>(static_cast<qint64>(axisTopMinutes) * i / 3));
    return lines;
}

// Reads the pattern once, so a %1 inside an argument is never replaced. Text between the places
// goes through words and arguments go in as they are: "You did %1 today" becomes words("You did
// "), the argument, then words(" today"). Only one digit is read, and a number without an argument
// stays as text.
QString fillPattern(const QString& pattern, const QStringList& args,
                    const std::function<QString(const QString&)>& words)
{
    QString result;
    QString pending;
    const auto flush = [&] {
        // A pattern that starts or ends with a place leaves nothing pending, and this avoids an
        // empty styled run.
        if (!pending.isEmpty())
            result += words(pending);
        pending.clear();
    };
    for (int i = 0; i < pattern.size(); ++i) {
        const int number = i + 1 < pattern.size() ? pattern[i + 1].digitValue() : -1;
        if (pattern[i] == QLatin1Char('%') && number >= 1 && number <= args.size()) {
            flush();
            result += args[number - 1];
            ++i;
        } else {
            pending += pattern[i];
        }
    }
    flush();
    return result;
}

namespace {

// Hours and minutes as a chart or a tile shows them; no minutes when they are 0 and hours are not.
QString hoursAndMinutes(int hours, int minutes)
{
    if (hours < 1)
        return Text::tr("%1 min").arg(minutes);
    if (minutes < 1)
        return Text::tr("%1 h").arg(hours);
    return Text::tr("%1 h %2 min").arg(hours).arg(minutes);
}

} // namespace

// Seconds are dropped once there are minutes: 3725 gives "1 h 2 min", but 3605 gives "1 h 5 s" and
// 45 gives "45 s". Zero and negative input give an empty string.
QString Text::duration(int seconds)
{
    const DurationParts parts = splitSeconds(seconds);
    if (parts.minutes >= 1 || (parts.hours >= 1 && parts.seconds < 1))
        return hoursAndMinutes(parts.hours, parts.minutes);
    if (parts.seconds < 1)
        return {};
    if (parts.hours < 1)
        return tr("%1 s").arg(parts.seconds);
    return tr("%1 h %2 s").arg(parts.hours).arg(parts.seconds);
}

QString Text::change(const Change& change)
{
    if (!change.shown)
        return QStringLiteral("-");
    // The number brings its own minus sign, so only the plus is added by hand; no change reads
    // "0%".
    const QString percent = QStringLiteral("%1%").arg(change.diff);
    return change.diff > 0 ? QStringLiteral("+") + percent : percent;
}

QString Text::workTimeChange(int diffMinutes)
{
    // The size is split without its sign, since dividing a negative number would put a minus on
    // both parts: -90 becomes "-1 h 30 min/day".
    const int size = std::abs(diffMinutes);
    const QString sign = diffMinutes > 0   ? QStringLiteral("+")
                         : diffMinutes < 0 ? QStringLiteral("-")
                                           : QString();
    return tr("%1/day", "change of the average screen time")
        .arg(sign + hoursAndMinutes(size / 60, size % 60));
}

namespace {

QString normalRun(const QString& text)
{
    return palette::run(QStringLiteral("font-size:21px;font-family:@bodyFont;"), text);
}

QString emphasisedRun(const QString& text)
{
    return palette::run(QStringLiteral("font-size:29px;color:white;font-family:@boldFont;"), text);
}

// One headline sentence with its one emphasised part in %1.
QString sentence(const QString& pattern, const QString& emphasised)
{
    return fillPattern(pattern, {emphasisedRun(emphasised)}, normalRun);
}

QString didWell(Period period)
{
    const QString well = Text::tr("well", "emphasised in: You did %1 today");
    switch (period) {
    case Period::Today:
        // Today leaves the switch for the final return, so the function has a result for every
        // value.
        break;
    case Period::Yesterday:
        return sentence(Text::tr("You did %1 yesterday. Keep it up."), well);
    case Period::Past7Days:
        return sentence(Text::tr("You did %1 over the past 7 days. Keep it up."), well);
    case Period::Past30Days:
        return sentence(Text::tr("You did %1 over the past 30 days. Keep it up."), well);
    }
    return sentence(Text::tr("You did %1 today. Keep it up."), well);
}

QString notEnoughData(Period period)
{
    switch (period) {
    case Period::Today:
        break;
    case Period::Yesterday:
        return Text::tr("Not enough data for yesterday");
    case Period::Past7Days:
        return Text::tr("Not enough data for the past 7 days yet");
    case Period::Past30Days:
        return Text::tr("Not enough data for the past 30 days yet");
    }
    return Text::tr("Not enough data yet today");
}

} // namespace

// Only Well and NotEnoughData depend on the period; the other headlines read the same for each
// one.
QString Text::headline(Headline headline, Period period)
{
    switch (headline) {
    case Headline::SmartCareOff:
        return sentence(tr("%1 is off"), tr("Smart care"));
    case Headline::NoData:
        return normalRun(tr("No data yet"));
    case Headline::NotEnoughData:
        return normalRun(notEnoughData(period));
    case Headline::Well:
        return didWell(period);
    case Headline::Distance:
        return sentence(tr("Keep your %1 to protect your eyes"),
                        tr("distance", "emphasised in: Keep your %1"));
    case Headline::Posture:
        return sentence(tr("Sit up straight to feel %1"), tr("full of energy"));
    case Headline::OverworkToday:
        return sentence(tr("%1 from the screen and look into the distance"), tr("Step away"));
    case Headline::OverworkOtherDays:
        return sentence(tr("%1 to balance work and rest"), tr("Take breaks"));
    case Headline::SeveralProblems:
        return sentence(tr("%1 while you work and study"), tr("Take care of yourself"));
    case Headline::ScoresNotReady:
        return sentence(tr("Tavrin Lumo is %1 your health."), tr("looking after"));
    }
    return {};
}

QString Text::distanceVerdict(int percent)
{
    if (percent < 0)
        return tr("No data yet");
    if (percent < kGoodScore)
        return tr("You were too close to the screen %1% of the time. Please look after your eyes.")
            .arg(100 - percent);
    if (percent < 100)
        return tr("Good distance from the screen, only now and then too close. Keep an eye on it.");
    // Reached only at 100, which dayScore() gives only with no bad time at all. As it rounds down,
    // the share of bad time in the first verdict is rounded up.
    return tr("Excellent distance from the screen! Keep it up.");
}

QString Text::postureVerdict(int percent)
{
    if (percent < 0)
        return tr("No data yet");
    if (percent < kGoodScore)
        return tr("Your posture could be better: your head or body was tilted %1% of the time. Don't stay in "
                  "one position too long; stand up and stretch.")
            .arg(100 - percent);
    if (percent < 100)
        return tr("Good posture, with your head or body tilted now and then. Don't stay in one position too "
                  "long; stand up and stretch.");
    return tr("Perfect posture! Keep it up.");
}

} // namespace views::statistics
