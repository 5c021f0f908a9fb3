#include "model/ResultsFilter.h"

#include "base/TextCodec.h"

bool TResultsFilter::IsEmpty() const {
    return !Faculty && !Course && Group.isEmpty() && !Discipline && !Test && NamePrefix.isEmpty() &&
           From.isNull() && To.isNull() && !MarkMin && !MarkMax;
}

std::vector<TFilterProblem> CheckResultsFilter(const TResultsFilter& filter) {
    std::vector<TFilterProblem> problems;
    // The connection speaks WIN1251: a letter it cannot hold would reach the
    // server as a question mark and match the wrong names.
    if (!filter.NamePrefix.isEmpty() &&
        DecodeText(EncodeText(filter.NamePrefix)) != filter.NamePrefix)
        problems.push_back({TFilterPart::Name, "_FILTER_NAME_CHARSET_"});
    if (!filter.From.isNull() && !filter.To.isNull() && filter.To < filter.From)
        problems.push_back({TFilterPart::Dates, "_FILTER_DATES_ORDER_"});
    if (filter.MarkMin && filter.MarkMax && *filter.MarkMax < *filter.MarkMin)
        problems.push_back({TFilterPart::Marks, "_FILTER_MARKS_ORDER_"});
    return problems;
}
