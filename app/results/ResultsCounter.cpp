#include "app/results/ResultsCounter.h"

#include "app/results/ResultsConnection.h"
#include "fib/FIBErrorKinds.h"
#include "fib/fib.h"
#include "model/ResultsReader.h"

namespace {

bool Cancelled(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EFIBError& e) {
        return IsCancelled(e);
    } catch (...) {
        return false;
    }
}

} // namespace

TResultsCounter::TResultsCounter(const TFIBDatabase& like, TAnswer answer)
    : connection_(std::make_unique<TResultsConnection>(like)), answer_(std::move(answer)) {
    thread_ = std::thread([this] { Run(); });
}

TResultsCounter::~TResultsCounter() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        waiting_.reset();
        if (running_)
            Cancel();
    }
    wake_.notify_one();
    thread_.join();
    // The attachment ends here, on the window's thread, once the thread that
    // used it is gone.
}

void TResultsCounter::Start(uint64_t request, const TResultsFilter& filter) {
    {
        std::lock_guard lock(mutex_);
        waiting_.emplace(request, filter);
        // The attachment is the thread's; only the cancel, which is meant
        // for another thread than the one in the call, reaches it from here.
        if (running_)
            Cancel();
    }
    wake_.notify_one();
}

void TResultsCounter::Stop() {
    std::lock_guard lock(mutex_);
    waiting_.reset();
    if (running_)
        Cancel();
}

void TResultsCounter::Cancel() {
    cancelled_ = true;
    connection_->Database().CancelOperation();
}

void TResultsCounter::Run() {
    TFIBDatabase& db = connection_->Database();
    for (;;) {
        std::pair<uint64_t, TResultsFilter> request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || waiting_.has_value(); });
            if (ending_)
                return;
            request = std::move(*waiting_);
            waiting_.reset();
            running_ = request.first;
        }
        std::optional<qint64> count;
        std::exception_ptr failure;
        for (int attempt = 0;; ++attempt) {
            try {
                // A stop of the count before clears here; one asked for this
                // count from now on stops it.
                if (cancelled_.exchange(false)) {
                    db.DropPendingCancel();
                    std::lock_guard lock(mutex_);
                    if (waiting_ || ending_)
                        Cancel(); // overtaken while the stop cleared
                }
                connection_->Open();
                count = TResultsReader(db, connection_->Transaction())
                            .Count(request.second, [](const std::function<void()>& work) {
                                work();
                                return true;
                            });
                failure = nullptr;
            } catch (...) {
                failure = std::current_exception();
                if (Cancelled(failure))
                    failure = nullptr;
            }
            // The attachment kept between counts may have gone since the
            // last one (the server restarted): it attaches again once, as
            // the views' connection does at a switch, rather than tell the
            // user of a loss the views have already got over.
            if (!failure || attempt > 0 || !db.ConnectionLost())
                break;
            connection_->Close();
        }
        // The read-only, read-committed transaction stays for the next
        // count: it sees every commit, holds nothing back, and saves the
        // server two turns a count. A failure ends it.
        if (failure)
            connection_->Close();
        {
            std::lock_guard lock(mutex_);
            running_ = 0;
        }
        answer_(request.first, count, failure);
    }
}
