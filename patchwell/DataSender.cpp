#include "DataSender.h"

#include <curl/curl.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace patchwell {

namespace {

// Plain requests are small JSON exchanges; a second is plenty on a working line.
constexpr long kPlainTimeoutMs = 1000;
// Downloads have no overall limit, but a dead line must not hold the updater for ever.
constexpr long kConnectTimeoutS = 15;
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;

// curl takes a return value other than the number of bytes offered as an error and ends the
// transfer.
size_t appendToString(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

struct FileSink {
    int fd = -1;
    std::uint64_t written = 0;
    std::uint64_t limit = 0;
    bool tooLarge = false;
};

size_t writeToFd(char* data, size_t size, size_t count, void* user)
{
    auto& sink = *static_cast<FileSink*>(user);
    size_t left = size * count;
    // Counted here as well: curl checks its own limit only against a length the server announces.
    if (sink.written + left > sink.limit) {
        sink.tooLarge = true;
        return 0;
    }
    sink.written += left;
    const int fd = sink.fd;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n <= 0)
            return 0; // makes curl fail the transfer
        data += n;
        left -= static_cast<size_t>(n);
    }
    return size * count;
}

// curl calls this repeatedly during a transfer, and a non-zero result aborts it. Without a cancel
// flag the transfer simply goes on.
int abortWhenCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

} // namespace

DataSender::DataSender(TransportSettings settings, const std::atomic<bool>* cancel)
    : m_settings(std::move(settings)), m_cancel(cancel)
{
    // Must come before the thread starts, because the worker reads m_globalReady and uses curl.
    m_globalReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    m_worker = std::thread([this] { workerLoop(); });
}

DataSender::~DataSender()
{
    // The join comes before the global cleanup, since the worker may still be inside a transfer.
    stopWorker();
    if (m_globalReady)
        curl_global_cleanup();
}

void DataSender::setFailureAction(FailureAction action)
{
    // Set this before queueing: it is stored without the lock, and the worker reads it after a
    // failed request.
    m_failureAction = std::move(action);
}

void DataSender::queue(DataTo request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(request));
    m_changed.notify_all();
}

void DataSender::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_busy covers the request that has left the queue but is not finished; an empty queue alone
    // would end the wait too early.
    m_changed.wait(lock, [this] { return (m_queue.empty() && !m_busy) || m_stop; });
}

std::optional<DataFrom> DataSender::takeResponse()
{
    stopWorker();
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_response);
}

std::optional<DataFrom> DataSender::exchange(DataTo request)
{
    queue(std::move(request));
    waitUntilIdle();
    return takeResponse();
}

void DataSender::stopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Changed under the lock so that the worker cannot miss it between testing its condition
        // and going to sleep.
        m_stop = true;
        m_changed.notify_all();
    }
    if (m_worker.joinable())
        m_worker.join();
}

void DataSender::workerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Stop is looked at before the queue, so requests still waiting are dropped.
        if (m_stop)
            return;
        DataTo request = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();

        DataFrom response;
        response.request = request;
        const bool ok = perform(request, response);
        // Runs on the worker thread without the lock and while m_busy is still set. It may
        // therefore queue() a retry, and waitUntilIdle() goes on waiting for it; calling
        // waitUntilIdle() or takeResponse() from here would block for ever.
        if (!ok && m_failureAction)
            m_failureAction(request);

        lock.lock();
        if (ok)
            m_response = std::move(response);
        m_busy = false;
        m_changed.notify_all();
    }
}

bool DataSender::perform(const DataTo& request, DataFrom& response)
{
    CURL* curl = m_globalReady ? curl_easy_init() : nullptr;
    if (!curl) {
        std::fprintf(stderr, "curl_easy_init return null\n");
        return false;
    }
    const bool toFile = !request.filePath.empty();
    FileSink sink;
    sink.limit = m_settings.maxDownloadBytes;
    int& fd = sink.fd;
    if (toFile) {
        fd = ::open(request.filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::fprintf(stderr, "cannot write %s\n", request.filePath.c_str());
            curl_easy_cleanup(curl);
            return false;
        }
    }

    curl_slist* headers = nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_settings.caBundle.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_settings.caBundle.c_str());
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, m_cancel);
    if (toFile) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFd);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    } else {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kPlainTimeoutMs);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendToString);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    }

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.httpCode);
    if (code != CURLE_OK)
        std::fprintf(stderr, "curl return not ok %d\n", static_cast<int>(code));
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        std::fprintf(stderr, "the download is larger than %llu bytes\n",
                     static_cast<unsigned long long>(sink.limit));
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (fd >= 0 && ::close(fd) != 0 && code == CURLE_OK) {
        std::fprintf(stderr, "cannot write %s\n", request.filePath.c_str());
        ::unlink(request.filePath.c_str());
        return false;
    }
    // A half-written package must not pass for a downloaded one.
    if (code != CURLE_OK && toFile)
        ::unlink(request.filePath.c_str());
    return code == CURLE_OK;
}

} // namespace patchwell
