#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>

#include <vector>

namespace monitor {

// A repeating timer whose time source is the Clock that created it. Like QTimer, start()
// (re)starts the full interval and stop() cancels it.
class Ticker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;

signals:
    void timeout();
};

// Every time-driven rule of the engine reads this instead of the system, so tests can replace
// it with simulated time and run hours of use in milliseconds.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the process started; durations are differences of these values.
    virtual qint64 nowMs() const = 0;
    // The local calendar day.
    virtual QDate today() const = 0;
    // Wall-clock seconds since the epoch.
    virtual qint64 wallSeconds() const = 0;
    // A stopped timer owned by parent.
    virtual Ticker* createTimer(int intervalMs, QObject* parent) = 0;
};

// The real clocks and QTimer-backed tickers.
class SystemClock : public Clock {
public:
    qint64 nowMs() const override;
    QDate today() const override;
    qint64 wallSeconds() const override;
    Ticker* createTimer(int intervalMs, QObject* parent) override;
};

// The process's real clock.
Clock& systemClock();

class SimulatedTicker;

// Time that moves only when told to. advance() walks through every timer deadline on the way,
// in time order, so each timeout sees the clock at its own deadline.
class SimulatedClock : public Clock {
public:
    // The default start is a fixed weekday morning, in UTC so that no zone rule shifts the date.
    explicit SimulatedClock(const QDateTime& start = QDateTime(QDate(2024, 3, 7), QTime(9, 0), Qt::UTC));
    ~SimulatedClock() override;
    SimulatedClock(const SimulatedClock&) = delete;
    SimulatedClock& operator=(const SimulatedClock&) = delete;

    qint64 nowMs() const override { return m_nowMs; }
    QDate today() const override;
    qint64 wallSeconds() const override;
    Ticker* createTimer(int intervalMs, QObject* parent) override;

    void advance(qint64 ms);
    void advanceSeconds(qint64 seconds) { advance(seconds * 1000); }

private:
    friend class SimulatedTicker;
    QDateTime wallTime() const { return m_start.addMSecs(m_nowMs); }

    QDateTime m_start;
    qint64 m_nowMs = 0;
    std::vector<SimulatedTicker*> m_tickers; // creation order breaks ties between equal deadlines
};

} // namespace monitor
