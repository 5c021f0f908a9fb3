#pragma once
// Counts the results under a filter beside the grid: on a thread and an
// attachment of its own, so that the window answers keys and clicks while
// the server counts. A newer count stops the one running (the server is
// asked to cancel it) and takes its place; an answer is handed back with
// the number of the request it belongs to, so that the window shows only
// the answer of its latest filter.

#include "model/ResultsFilter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class TFIBDatabase;
class TResultsConnection;

class TResultsCounter {
public:
    // The answer to request number request: the count, or nothing when it
    // was stopped or failed (failure then holds why). Called on the
    // counter's thread: it must hand the answer over to the window's.
    using TAnswer = std::function<void(uint64_t request, std::optional<qint64> count,
                                       std::exception_ptr failure)>;

    // like: the connection whose database, user and password the counter's
    // own attachment takes.
    TResultsCounter(const TFIBDatabase& like, TAnswer answer);
    // Stops a running count and ends the attachment.
    ~TResultsCounter();
    TResultsCounter(const TResultsCounter&) = delete;
    TResultsCounter& operator=(const TResultsCounter&) = delete;

    // Counts filter as request number request (greater than every earlier
    // one), stopping the count that runs.
    void Start(uint64_t request, const TResultsFilter& filter);
    // Stops the count that runs or waits; no answer comes for it but the
    // stopped one.
    void Stop();

private:
    void Run();
    // Asks the server to stop the count that runs; under mutex_.
    void Cancel();

    std::unique_ptr<TResultsConnection> connection_; // used on the thread only
    TAnswer answer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::pair<uint64_t, TResultsFilter>> waiting_;
    uint64_t running_ = 0; // 0: none
    // A cancel was sent since the last was cleared.
    std::atomic<bool> cancelled_{false};
    bool ending_ = false;
    std::thread thread_;
};
