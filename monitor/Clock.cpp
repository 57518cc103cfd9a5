/*
 * Implements a real clock on top of Qt's timers and a simulated clock whose tickers fire only
 * while advance() runs. A simulated ticker adds itself to its clock's list when built and takes
 * itself out when destroyed, and a dying clock clears the back pointer in the tickers that are
 * left, so either side may go first. The real side counts elapsed time from one timer shared by
 * the whole process.
 */
#include "Clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace monitor {

namespace {

class QtTicker : public Ticker {
public:
    QtTicker(int intervalMs, QObject* parent) : Ticker(parent), m_timer(this)
    {
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, &Ticker::timeout);
    }

    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

// Started while static objects are built, so it counts from process start.
const QElapsedTimer& processTimer()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
// Binding this reference forces the first processTimer() call during static initialisation;
// without it the count would begin at whichever nowMs() call came first.
[[maybe_unused]] const QElapsedTimer& startedAtLoad = processTimer();

} // namespace

qint64 SystemClock::nowMs() const
{
    return processTimer().elapsed();
}

QDate SystemClock::today() const
{
    return QDate::currentDate();
}

qint64 SystemClock::wallSeconds() const
{
    return QDateTime::currentSecsSinceEpoch();
}

Ticker* SystemClock::createTimer(int intervalMs, QObject* parent)
{
    return new QtTicker(intervalMs, parent);
}

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

class SimulatedTicker : public Ticker {
public:
    SimulatedTicker(SimulatedClock* clock, int intervalMs, QObject* parent)
        : Ticker(parent), m_clock(clock), m_interval(std::max(intervalMs, 1)) // 0 would never let time pass
    {
        m_clock->m_tickers.push_back(this);
    }

    ~SimulatedTicker() override
    {
        if (m_clock) {
            auto& tickers = m_clock->m_tickers;
            tickers.erase(std::remove(tickers.begin(), tickers.end(), this), tickers.end());
        }
    }

    void start() override
    {
        m_active = true;
        // A restart drops the old deadline and counts a full interval from the current simulated
        // time. Once the clock is gone, the ticker can be marked active but nothing is left to
        // fire it.
        m_due = m_clock ? m_clock->m_nowMs + m_interval : 0;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }

    SimulatedClock* m_clock;
    int m_interval;
    bool m_active = false;
    qint64 m_due = 0;
};

SimulatedClock::SimulatedClock(const QDateTime& start) : m_start(start) {}

SimulatedClock::~SimulatedClock()
{
    // Tickers belong to their QObject parent, not to the clock, so they can outlive it and must
    // not reach back into it.
    for (SimulatedTicker* ticker : m_tickers) {
        ticker->m_clock = nullptr;
        ticker->m_active = false;
    }
}

QDate SimulatedClock::today() const
{
    return wallTime().date();
}

qint64 SimulatedClock::wallSeconds() const
{
    return wallTime().toSecsSinceEpoch();
}

Ticker* SimulatedClock::createTimer(int intervalMs, QObject* parent)
{
    return new SimulatedTicker(this, intervalMs, parent);
}

void SimulatedClock::advance(qint64 ms)
{
    const qint64 target = m_nowMs + std::max<qint64>(ms, 0);
    for (;;) {
        SimulatedTicker* next = nullptr;
        for (SimulatedTicker* ticker : m_tickers) {
            // The strict comparison keeps the earlier ticker in the list on a tie. With intervals
            // of 300 and 500 both started at 0, advance(1000) fires at 300, 500, 600, 900 and
            // 1000.
            if (ticker->m_active && ticker->m_due <= target && (!next || ticker->m_due < next->m_due)) {
                next = ticker;
            }
        }
        if (!next) {
            break;
        }
        m_nowMs = next->m_due;
        // The next deadline is set before the signal, so a slot that calls start() overrides it,
        // and a slot that deletes the ticker leaves nothing to be touched afterwards.
        next->m_due += next->m_interval;
        emit next->timeout(); // may start, stop or delete any ticker; the scan starts afresh
    }
    m_nowMs = target;
}

} // namespace monitor
