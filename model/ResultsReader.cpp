#include "model/ResultsReader.h"

#include "fib/FIBQuery.h"

namespace {

// The columns of ResultsSummarySelect's rows.
enum TSummaryColumn {
    kSummaryGroupColumn,
    kSummaryCountColumn,
    kSummaryAverageColumn,
    kSummaryLowestColumn,
    kSummaryHighestColumn,
    kSummaryFirstBinColumn,
};

// A read of one select at a time: rows come from Next, none is read by
// executing.
void SetUpResultsQuery(TFIBQuery& query, TFIBDatabase& database, TFIBTransaction& transaction) {
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
    query.SetGoToFirstRecordOnExecute(false);
}

// A caption or a group's name as shown: a faculty without a name, a student
// without a group or a test without a discipline reads as empty text, not
// as a failed conversion of the null.
QString TextOf(const TFIBXSQLVAR& v) {
    return v.IsNull() ? QString() : v.AsVariant().ToString().trimmed();
}

// A list's rows: key, caption and, for the tests, their discipline.
// textKey: the key is the text of the first column (groups), not a number.
QList<TFilterChoice> ReadFilterChoices(TFIBDatabase& database, TFIBTransaction& transaction,
                                       const QString& text, bool textKey = false) {
    TFIBQuery q;
    SetUpResultsQuery(q, database, transaction);
    q.SetSQLText(text);
    q.ExecQuery();
    QList<TFilterChoice> list;
    for (TFIBXSQLDA* row = q.Next(); row; row = q.Next()) {
        if ((*row)[0].IsNull())
            continue;
        TFilterChoice c;
        c.Key = textKey ? QVariant((*row)[0].AsWideString()) : QVariant((*row)[0].AsInteger());
        c.Caption = TextOf((*row)[1]);
        if (row->Count() > 2 && !(*row)[2].IsNull())
            c.Discipline = (*row)[2].AsInteger();
        list << c;
    }
    q.Close();
    return list;
}

std::optional<double> MarkOf(const TFIBXSQLVAR& v) {
    return v.IsNull() ? std::nullopt : std::optional<double>(v.AsDouble());
}

} // namespace

TResultsReader::TResultsReader(TFIBDatabase& database, TFIBTransaction& transaction)
    : database_(database), transaction_(transaction) {}

TFilterLists TResultsReader::Lists() const {
    const TResultsListTexts& t = ResultsListTexts();
    TFilterLists lists;
    lists.Faculties = ReadFilterChoices(database_, transaction_, t.Faculties);
    lists.Courses = ReadFilterChoices(database_, transaction_, t.Courses);
    lists.Groups = ReadFilterChoices(database_, transaction_, t.Groups, true);
    lists.Disciplines = ReadFilterChoices(database_, transaction_, t.Disciplines);
    lists.Tests = ReadFilterChoices(database_, transaction_, t.Tests);
    return lists;
}

std::optional<qint64> TResultsReader::Count(const TResultsFilter& filter, const TRun& run) const {
    TFIBQuery q;
    SetUpResultsQuery(q, database_, transaction_);
    ApplyResultsStatement(q, ResultsCount(filter));
    q.Prepare();
    qint64 count = 0;
    const bool done = run([&] {
        q.ExecQuery();
        if (TFIBXSQLDA* row = q.Next())
            count = (*row)[0].AsVariant().ToInt64();
        q.Close();
    });
    if (!done) {
        try {
            q.Close();
        } catch (const std::exception&) {
            // The statement ended with its cancelled request.
        }
        return std::nullopt;
    }
    return count;
}

std::optional<TResultsSummary> TResultsReader::Summary(const TResultsFilter& filter,
                                                       TResultsGrouping grouping,
                                                       const TRun& run) const {
    TFIBQuery groups;
    TFIBQuery bins;
    for (TFIBQuery* q : {&groups, &bins})
        SetUpResultsQuery(*q, database_, transaction_);
    const bool groupsBin = SummaryHoldsTheHistogram(filter, grouping);
    ApplyResultsStatement(groups, ResultsSummarySelect(filter, grouping));
    groups.Prepare();
    if (!groupsBin) {
        ApplyResultsStatement(bins, ResultsHistogram(filter));
        bins.Prepare();
    }
    TResultsSummary summary;
    const bool done = run([&] {
        // A call that runs the work again starts from nothing.
        summary = TResultsSummary();
        groups.ExecQuery();
        for (TFIBXSQLDA* row = groups.Next(); row; row = groups.Next()) {
            const TFIBXSQLDA& r = *row;
            summary.Rows.push_back(
                {TextOf(r[kSummaryGroupColumn]), r[kSummaryCountColumn].AsVariant().ToInt64(),
                 MarkOf(r[kSummaryAverageColumn]), MarkOf(r[kSummaryLowestColumn]),
                 MarkOf(r[kSummaryHighestColumn])});
            if (groupsBin)
                for (int b = 0; b < kHistogramBins; ++b)
                    summary.Bins[b] += r[kSummaryFirstBinColumn + b].AsVariant().ToInt64();
        }
        groups.Close();
        if (groupsBin)
            return;
        bins.ExecQuery();
        for (TFIBXSQLDA* row = bins.Next(); row; row = bins.Next()) {
            const int bin = (*row)[0].AsInteger();
            if (bin >= 0 && bin < kHistogramBins)
                summary.Bins[bin] = (*row)[1].AsVariant().ToInt64();
        }
        bins.Close();
    });
    if (!done)
        return std::nullopt;
    return summary;
}
