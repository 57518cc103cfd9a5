/*
 * Implements the exported event calls on top of a single process-wide EventLog. initialize() opens
 * the log and stores the app id and version, a tracked event becomes one JSON line carrying both,
 * and finish() closes the log. A null g_log means not initialised. The exported functions take
 * g_lock, so threads may call them at the same time.
 */
#include "evtrk.h"

#include "EventLog.h"

#include <ctime>
#include <memory>
#include <mutex>

namespace {

// A year of a busy user's switching fits many times over; older events roll into ".1".
constexpr std::size_t kEventFileLimit = 1024 * 1024;

std::mutex g_lock;
std::unique_ptr<evtrk::EventLog> g_log;
std::string g_appId;
std::string g_version;
std::string g_certSerial;

bool isAppId(const std::string& id)
{
    if (id.size() != 12)
        return false;
    for (const char c : id) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The caller holds g_lock and has checked that g_log is set. The line is built completely before
// it is appended, so a null name or value in a later pair leaves the file untouched.
int record(const char16_t* category, const char16_t* action, int pairCount, const EvtrkPair* pairs)
{
    if (!category || !action || pairCount < 1 || pairCount > 16 || !pairs)
        return kEvtrkBadArgument;
    std::string line = "{\"time\":" + evtrk::jsonString(utcNow()) +
                       ",\"category\":" + evtrk::jsonString(evtrk::toUtf8(category)) +
                       ",\"action\":" + evtrk::jsonString(evtrk::toUtf8(action));
    for (int i = 0; i < pairCount; ++i) {
        if (!pairs[i].name || !pairs[i].value)
            return kEvtrkBadArgument;
        line += ",\"name\":" + evtrk::jsonString(evtrk::toUtf8(pairs[i].name)) +
                ",\"value\":" + evtrk::jsonString(evtrk::toUtf8(pairs[i].value));
    }
    line += ",\"app\":" + evtrk::jsonString(g_appId) + ",\"version\":" + evtrk::jsonString(g_version) + "}";
    return g_log->append(line) ? kEvtrkOk : kEvtrkStorageFailed;
}

} // namespace

extern "C" {

void setCertSN(const char16_t* serial, const char16_t*)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    g_certSerial = evtrk::toUtf8(serial);
}

int initialize(int, const char16_t* appId, const char16_t* version, int, void*, const char16_t*,
               const char16_t*, int, int, int)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    const std::string id = evtrk::toUtf8(appId);
    if (!isAppId(id))
        return kEvtrkBadArgument;
    // The new log is opened before any global changes, so a failed start leaves an earlier log, id
    // and version in use.
    auto log = std::make_unique<evtrk::EventLog>(evtrk::defaultEventFile(), kEventFileLimit);
    if (!log->open())
        return kEvtrkStorageFailed;
    g_appId = id;
    g_version = evtrk::toUtf8(version);
    g_log = std::move(log);
    return kEvtrkOk;
}

int trackEventWithCallback(const char16_t* category, const char16_t* action, int, int, int pairCount,
                           const EvtrkPair* pairs, EvtrkCallback done)
{
    int result;
    {
        const std::lock_guard<std::mutex> guard(g_lock);
        result = g_log ? record(category, action, pairCount, pairs) : kEvtrkNotInitialised;
    }
    // Called after the lock is released, because g_lock is not recursive and a callback that
    // tracks another event would deadlock.
    if (done)
        done(result);
    return result;
}

void finish(bool)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    // Destroying the log closes its file. Lines are not buffered here, so there is nothing to
    // flush first.
    g_log.reset();
}
}
