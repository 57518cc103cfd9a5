#include "StatisticsMath.h"

#include "Palette.h"

#include <algorithm>
#include <cstdlib>

namespace views::statistics {

int dayScore(int good, int bad)
{
    if (good < 0 || bad < 0)
        return -1;
    const qint64 total = static_cast<qint64>(good) + bad;
    if (total <= 0)
        return -1;
    return static_cast<int>(static_cast<qint64>(good) * 100 / total);
}

int recordScore(int good, int bad, int randomScore)
{
    if (good == 0 && bad == 0)
        return randomScore < 0 ? -1 : randomScore;
    return dayScore(good, bad);
}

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

Tone workTimeTone(int diffMinutes)
{
    return diffMinutes > 0 ? Tone::Worse : diffMinutes < 0 ? Tone::Better : Tone::Even;
}

int dialValue(int minutes)
{
    const int m = std::clamp(minutes, 0, 1440);
    return m <= 480 ? m * 2 : (m - 480) / 2 + 960;
}

int workTimeNumberPixels(int minutes)
{
    return minutes / 60 >= 11 && minutes % 60 > 10 ? 40 : 48;
}

DurationParts splitSeconds(int seconds)
{
    const int s = std::max(seconds, 0);
    return {s / 3600, s % 3600 / 60, s % 60};
}

Headline chooseHeadline(const HeadlineInput& in)
{
    if (in.today && !in.distanceOn && !in.restOn && !in.postureOn)
        return in.attentionOn ? Headline::NoData : Headline::SmartCareOff;
    // Today's scores need a minute of work before they mean anything.
    if (in.today && (in.distanceOn || in.postureOn) && in.todayWorkMinutes < 1)
        return Headline::ScoresNotReady;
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

int barWidth(int count)
{
    const int width = 44 - 3 * count;
    return width < 0 ? 10 : width;
}

bool showsDateLabel(int index, int count)
{
    return count <= 7 || index % 7 == 1;
}

QList<int> gridLines(int axisTopMinutes)
{
    // Every line, 480 minutes too: leaving one out labelled the axis unevenly (0, 4, 12).
    QList<int> lines;
    for (int i = 0; i <= 3; ++i)
        lines.append(static_cast<int>(static_cast<qint64>(axisTopMinutes) * i / 3));
    return lines;
}

QString Text::duration(int seconds)
{
    const DurationParts parts = splitSeconds(seconds);
    QString text;
    if (parts.hours >= 1)
        text += tr("%1hr").arg(parts.hours);
    if (parts.minutes >= 1)
        text += tr("%1min").arg(parts.minutes);
    else if (parts.seconds >= 1)
        text += tr("%1sec").arg(parts.seconds);
    return text;
}

QString Text::change(const Change& change)
{
    if (!change.shown)
        return QStringLiteral("-");
    const QString percent = QStringLiteral("%1%").arg(change.diff);
    return change.diff > 0 ? QStringLiteral("+") + percent : percent;
}

QString Text::workTimeChange(int diffMinutes)
{
    const int size = std::abs(diffMinutes);
    QString text = diffMinutes > 0 ? QStringLiteral("+") : diffMinutes < 0 ? QStringLiteral("-") : QString();
    if (size >= 60)
        text += tr("%1hr").arg(size / 60);
    if (size < 60 || size % 60 != 0)
        text += tr("%1min").arg(size % 60);
    return text + tr("/day");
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

} // namespace

namespace {

QString performed(Period period)
{
    switch (period) {
    case Period::Today:
        break;
    case Period::Yesterday:
        return Text::tr("Yesterday you performed ");
    case Period::Past7Days:
        return Text::tr("Over the past 7 days you performed ");
    case Period::Past30Days:
        return Text::tr("Over the past 30 days you performed ");
    }
    return Text::tr("You perform ");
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

QString Text::headline(Headline headline, Period period)
{
    switch (headline) {
    case Headline::SmartCareOff:
        return emphasisedRun(tr("Smart care ")) + normalRun(tr("disabled"));
    case Headline::NoData:
        return normalRun(tr("No data"));
    case Headline::NotEnoughData:
        return normalRun(notEnoughData(period));
    case Headline::Well:
        return normalRun(performed(period)) + emphasisedRun(tr("well.")) + normalRun(tr(" Keep it up."));
    case Headline::Distance:
        return normalRun(tr("Keep ")) + emphasisedRun(tr("Distance")) + normalRun(tr(" for healthy eyes"));
    case Headline::Posture:
        return normalRun(tr("Proper posture keeps you ")) + emphasisedRun(tr("positive"));
    case Headline::OverworkToday:
        return emphasisedRun(tr("Close")) + normalRun(tr(" your PC and look outside"));
    case Headline::OverworkOtherDays:
        return emphasisedRun(tr("Take breaks")) + normalRun(tr(" from work and study"));
    case Headline::SeveralProblems:
        return emphasisedRun(tr("Take care of youreself")) + normalRun(tr(" during work and study"));
    case Headline::ScoresNotReady:
        return normalRun(tr("Tavrin Lumo is ")) + emphasisedRun(tr("taking care")) +
               normalRun(tr(" of your health."));
    }
    return {};
}

QString Text::distanceVerdict(int percent)
{
    if (percent < 0)
        return tr("No data");
    if (percent < kGoodScore)
        return tr("Too close in %1% of the time. Please be careful and protect your eyes.")
            .arg(100 - percent);
    if (percent < 100)
        return tr("Good PC distance! Occasionally too close. Please stay alert.");
    return tr("Excellent PC distance! Keep it up.");
}

QString Text::postureVerdict(int percent)
{
    if (percent < 0)
        return tr("No data");
    if (percent < kGoodScore)
        return tr("Posture to be improved, %1% of the time with tilted body or head. Avoid prolonged same "
                  "posture. Stand up and relax.")
            .arg(100 - percent);
    if (percent < 100)
        return tr("Good posture with occasional tilted body or head. Avoid prolonged same posture. Stand up "
                  "and relax.");
    return tr("Perfect posture! Keep it up.");
}

} // namespace views::statistics
