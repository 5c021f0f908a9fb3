#pragma once
// What the results view and its summary read from the server besides the
// grid's rows: the filter bar's lists, the number of results under a filter
// and the summary of them. The statements, the positions of their columns
// and the reading of each value are here; a window gets values only.
//
// A count or a summary may take long on a large database, so the user may
// stop it. Its statements are prepared first, on the caller's thread; only
// their execution and fetches go to run, which the window makes its
// cancellable call. What run is given touches nothing but the connection.

#include "model/ResultsFilter.h"
#include "model/ResultsQuery.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class TFIBDatabase;
class TFIBTransaction;

// A group of the summary: its caption and its results' count and marks
// (none when no result of the group has a mark).
struct TSummaryRow {
    QString Group;
    qint64 Count = 0;
    std::optional<double> Average, Lowest, Highest;
};

struct TResultsSummary {
    std::vector<TSummaryRow> Rows; // in the grouping's order
    // The number of marks in each bin of ten points, as ResultsHistogram
    // bins them.
    std::array<qint64, kHistogramBins> Bins{};
};

class TResultsReader {
public:
    // Runs work where the user may stop it; false when stopped. Work's own
    // failure comes back as its exception.
    using TRun = std::function<bool(const std::function<void()>& work)>;

    TResultsReader(TFIBDatabase& database, TFIBTransaction& transaction);

    // The choices the filter bar offers, each list in the order shown.
    TFilterLists Lists() const;
    // The number of results under filter; nothing when the user stopped it.
    std::optional<qint64> Count(const TResultsFilter& filter, const TRun& run) const;
    // The results under filter grouped as asked, and the histogram of their
    // marks; nothing when the user stopped it.
    std::optional<TResultsSummary> Summary(const TResultsFilter& filter, TResultsGrouping grouping,
                                           const TRun& run) const;

private:
    TFIBDatabase& database_;
    TFIBTransaction& transaction_;
};
