#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace patchwell {

inline constexpr std::uint64_t kDefaultMaxDownloadBytes = std::uint64_t(1) << 30;

// Where the update service lives and which certificate authorities it may present.
struct TransportSettings {
    std::string serviceUrl; // e.g. "https://updates.example.com", no trailing path
    std::string caBundle;   // PEM file; empty means the system's store
    // A download that grows past this is cut off and removed: an answer without end must not
    // fill the disk.
    std::uint64_t maxDownloadBytes = kDefaultMaxDownloadBytes;
};

// One request. Without a file path the body comes back in memory.
struct DataTo {
    std::string url;
    std::string body;
    int tries = 1;
    std::string filePath;
    int tag = 0; // the caller's bookkeeping, copied into the response
};

struct DataFrom {
    DataTo request;
    long httpCode = 0;
    std::string body;
};

// HTTPS client over libcurl with a worker thread of its own that runs queued requests
// one at a time. Certificates and host names are always verified; only https is spoken.
class DataSender {
public:
    using FailureAction = std::function<void(const DataTo&)>;

    // A set cancel flag aborts a running transfer (used when the updater quits).
    explicit DataSender(TransportSettings settings, const std::atomic<bool>* cancel = nullptr);
    ~DataSender();
    DataSender(const DataSender&) = delete;
    DataSender& operator=(const DataSender&) = delete;

    void setFailureAction(FailureAction action);
    void queue(DataTo request);
    void waitUntilIdle();
    // Stops the worker and hands over the last successful response, if any.
    std::optional<DataFrom> takeResponse();

    // Queue, wait, take: one request from start to end.
    std::optional<DataFrom> exchange(DataTo request);

private:
    void workerLoop();
    bool perform(const DataTo& request, DataFrom& response);
    void stopWorker();

    TransportSettings m_settings;
    const std::atomic<bool>* m_cancel;
    FailureAction m_failureAction;
    bool m_globalReady = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<DataTo> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::optional<DataFrom> m_response;
    std::thread m_worker;
};

} // namespace patchwell
