// Shots of the statistics pages in their states and of the two detail windows.

#include "DayStatisticWgt.h"
#include "DistanceWgt.h"
#include "Gallery.h"
#include "MoreDaysWgt.h"
#include "PostureWgt.h"
#include "SettingsModel.h"

#include <QDate>
#include <QVBoxLayout>

namespace tools::gallery {

namespace {

// The size of the main window's right-hand area, where the pages live.
constexpr QSize kPageArea(715, 502);

// Work is in minutes and the scores are percentages of it. A call with 245, 92 and 85 gives 14700
// seconds: 13524 at a good distance and 1176 at a bad one, 12495 in a good posture and 2205 in a
// bad one. Zero work leaves all the times at zero.
monitor::DayRecord day(int work, int distanceScore, int postureScore)
{
    monitor::DayRecord record;
    // A fixed date keeps the pictures the same whatever day they are made; moreDays() replaces it
    // in the period it shows.
    record.date = QDate(2026, 12, 14);
    record.workTime = work;
    const int seconds = work * 60;
    record.distanceGoodTime = seconds * distanceScore / 100;
    record.distanceBadTime = seconds - record.distanceGoodTime;
    record.postureGoodTime = seconds * postureScore / 100;
    record.postureBadTime = seconds - record.postureGoodTime;
    // Each share is rounded down on its own, so the four may add up to slightly less than the bad
    // time: 2205 seconds become 882, 441, 661 and 220, which is 2204.
    record.postureBadHeadLeftTime = record.postureBadTime * 4 / 10;
    record.postureBadHeadRightTime = record.postureBadTime * 2 / 10;
    record.postureBadBodyLeftTime = record.postureBadTime * 3 / 10;
    record.postureBadBodyRightTime = record.postureBadTime / 10;
    // Constants, so a page that uses these scores looks the same on every run.
    record.randomDistanceScore = 84;
    record.randomPostureScore = 86;
    return record;
}

// Writes to the settings model all the shots share, so what one shot switches off stays off until
// the next call. dayPage() therefore calls this each time with all its values. `others` stands for
// rest and posture together; attention is off either way.
void switchesOn(bool distance = true, bool others = true)
{
    settings::ModeProfile& active = settings::settingsModel().active;
    active.restCalculateEnabled = active.postureCalculateEnabled = others;
    active.distanceCalculateEnabled = distance;
    active.attentionCalculateEnabled = false;
    // The continuous minutes passed to dayPage() are to be read against these 60: the default 30
    // stays under them, while 72 and 75 go over.
    active.workTimeDuration = 60;
}

// The page on the main window's white face.
std::unique_ptr<QWidget> onFace(QWidget* page)
{
    // Takes ownership of the page: setParent() makes it a child of the face, which deletes it in
    // the end. Callers can therefore create pages with a plain new.
    auto face = std::make_unique<QWidget>();
    face->setStyleSheet(QStringLiteral("QWidget#face { background: white; }"));
    // Has to match the #face selector in the style sheet, which keeps the white background from
    // spreading to the widgets of the page.
    face->setObjectName(QStringLiteral("face"));
    face->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(face.get());
    layout->setContentsMargins(0, 0, 0, 0);
    page->setParent(face.get());
    layout->addWidget(page);
    face->resize(kPageArea);
    return face;
}

// `shown` is the day on the page and `previous` the day before it, for comparison. The switches
// are set before the page is created, and refresh() comes last so that it works with all the
// values given before it.
std::unique_ptr<QWidget> dayPage(bool yesterday, const monitor::DayRecord& shown,
                                 const monitor::DayRecord& previous, int continuousMinutes = 30,
                                 bool distanceOn = true, bool othersOn = true)
{
    switchesOn(distanceOn, othersOn);
    auto* page = new views::DayStatisticWgt;
    page->setYesterday(yesterday);
    page->setRecords(shown, previous);
    page->setContinuousWorkMinutes(continuousMinutes);
    page->refresh();
    return onFace(page);
}

// Builds a period of `count` days that ends the day before the fixed 15 December, together with as
// many earlier days to compare it with.
std::unique_ptr<QWidget> moreDays(int mode, int count)
{
    QList<monitor::DayRecord> period;
    QList<monitor::DayRecord> previous;
    const QDate today(2026, 12, 15);
    // Counts down so that the oldest day comes first: with 7 days the list runs from 8 to 14
    // December.
    for (int back = count; back > 0; --back) {
        // Every sixth day back has no work at all, so the charts also show empty days. The others
        // vary between 150 and 479 minutes: 7 days back gives 150 + 371 % 330 = 191 minutes, with
        // scores of 83 and 81.
        monitor::DayRecord record =
            day(back % 6 == 0 ? 0 : 150 + (back * 53) % 330, 76 + back % 20, 62 + (back * 7) % 30);
        record.date = today.addDays(-back);
        period.append(record);
        // These keep the fixed date from day(), as just their figures differ: 221 minutes for the
        // first of 7 and 203 for the last.
        previous.append(day(200 + back * 3, 80, 70));
    }
    auto* page = new views::MoreDaysWgt;
    page->setMode(mode);
    // The earlier period goes along for the 7 day page alone; the other mode gets an empty list.
    page->update(period, mode == views::MoreDaysWgt::Past7Days ? previous : QList<monitor::DayRecord>{});
    return onFace(page);
}

// Takes the no-data state as a flag of its own beside the times, so the caller has to keep the two
// in agreement.
std::unique_ptr<QWidget> distanceDetail(const monitor::DayRecord& record, bool noData)
{
    auto window = std::make_unique<views::DistanceWgt>();
    window->setDataAndShow(record.distanceGoodTime, record.distanceBadTime, noData);
    return window;
}

std::unique_ptr<QWidget> postureDetail(const monitor::DayRecord& record)
{
    auto window = std::make_unique<views::PostureWgt>();
    window->setDataAndShow(record.postureGoodTime, record.postureBadTime, record.postureBadHeadLeftTime,
                           record.postureBadHeadRightTime, record.postureBadBodyLeftTime,
                           record.postureBadBodyRightTime, false);
    return window;
}

const Registration todayGood{"statistics-today", "good",
                             [] { return dayPage(false, day(245, 92, 85), day(300, 88, 90)); }};
// 700 minutes of work and 72 minutes without a break, together with low scores, so several
// warnings meet on one page.
const Registration todayLow{"statistics-today", "low",
                            [] { return dayPage(false, day(700, 75, 60), day(300, 80, 55), 72); }};
const Registration todayNoData{"statistics-today", "no-data",
                               [] { return dayPage(false, day(0, 0, 0), day(300, 80, 55), 0); }};
const Registration todayDistanceOff{"statistics-today", "distance-off", [] {
                                        return dayPage(false, day(95, 90, 85), day(300, 80, 55), 20, false);
                                    }};
// A score of 0 would count all 22800 seconds as bad distance. Clearing both times instead makes it
// a day on which distance was not measured, while posture keeps its 71 %.
const Registration yesterday{"statistics-yesterday", "", [] {
                                 monitor::DayRecord shown = day(380, 0, 71);
                                 shown.distanceGoodTime = shown.distanceBadTime = 0;
                                 return dayPage(true, shown, day(300, 90, 75));
                             }};
// Half an hour of work with neither distance nor posture measured, unlike the no-data shot, which
// has no work time either.
const Registration todayNotEnough{"statistics-today", "not-enough-data", [] {
                                      monitor::DayRecord shown = day(30, 0, 0);
                                      shown.distanceGoodTime = shown.distanceBadTime = 0;
                                      shown.postureGoodTime = shown.postureBadTime = 0;
                                      return dayPage(false, shown, day(300, 80, 55));
                                  }};
const Registration yesterdayGood{"statistics-yesterday", "good",
                                 [] { return dayPage(true, day(300, 90, 88), day(300, 85, 80)); }};
const Registration past7{"statistics-past-7-days", "",
                         [] { return moreDays(views::MoreDaysWgt::Past7Days, 7); }};
const Registration past30{"statistics-past-30-days", "",
                          [] { return moreDays(views::MoreDaysWgt::Past30Days, 30); }};
// Skips moreDays() because there are no records to make up: both lists are empty.
const Registration past7Empty{"statistics-past-7-days", "no-data", [] {
                                  auto* page = new views::MoreDaysWgt;
                                  page->setMode(views::MoreDaysWgt::Past7Days);
                                  page->update({}, {});
                                  return onFace(page);
                              }};
const Registration distanceLow{"distance-detail", "", [] { return distanceDetail(day(245, 75, 60), false); }};
const Registration distanceEmpty{"distance-detail", "no-data",
                                 [] { return distanceDetail(day(0, 0, 0), true); }};
// The headlines of the remaining states, and a day long enough to widen the detail chart's columns.
const Registration todaySmartCareOff{
    "statistics-today", "smart-care-off",
    [] { return dayPage(false, day(95, 90, 85), day(300, 80, 55), 20, false, false); }};
// The same records as the good day, so the 75 continuous minutes, past the limit of 60, are what
// sets the two apart.
const Registration todayOverwork{"statistics-today", "overwork",
                                 [] { return dayPage(false, day(245, 92, 85), day(300, 88, 90), 75); }};
const Registration todayDistanceLow{"statistics-today", "distance-low",
                                    [] { return dayPage(false, day(245, 70, 85), day(300, 88, 90)); }};
// Here the long total of 560 minutes makes the difference; the continuous minutes stay at their
// default.
const Registration yesterdayOverwork{"statistics-yesterday", "overwork",
                                     [] { return dayPage(true, day(560, 90, 88), day(300, 85, 80)); }};
// 1430 minutes are 23 hours 50 minutes. At a posture score of 30 this leaves 60060 seconds of bad
// posture, 24024 of them with the head to the left.
const Registration postureLongDay{"posture-detail", "long-day",
                                  [] { return postureDetail(day(1430, 40, 30)); }};
const Registration postureLow{"posture-detail", "", [] { return postureDetail(day(245, 75, 62)); }};

} // namespace

} // namespace tools::gallery
