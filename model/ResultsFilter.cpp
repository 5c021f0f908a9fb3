#include "model/ResultsFilter.h"

#include "base/TextCodec.h"

bool TResultsFilter::IsEmpty() const {
    return !Faculty && !Course && Group.isEmpty() && !Discipline && !Test && NamePrefix.isEmpty() &&
           From.isNull() && To.isNull() && !MarkMin && !MarkMax;
}

QString WithPlainApostrophes(QString text) {
    for (QChar& ch : text)
        if (ch == u'\u2019' || ch == u'\u2018' || ch == u'`' || ch == u'\u02BC')
            ch = u'\'';
    return text;
}

std::vector<TFilterProblem> CheckResultsFilter(const TResultsFilter& filter) {
    std::vector<TFilterProblem> problems;
    // The connection speaks WIN1251: a letter it cannot hold would reach the
    // server as a question mark and match the wrong names.
    // The apostrophe goes as the plain one, whichever was typed.
    const QString name = WithPlainApostrophes(filter.NamePrefix);
    if (!name.isEmpty() && DecodeText(EncodeText(name)) != name)
        problems.push_back({TFilterPart::Name, "_FILTER_NAME_CHARSET_"});
    if (!filter.From.isNull() && !filter.To.isNull() && filter.To < filter.From)
        problems.push_back({TFilterPart::Dates, "_FILTER_DATES_ORDER_"});
    if (filter.MarkMin && filter.MarkMax && *filter.MarkMax < *filter.MarkMin)
        problems.push_back({TFilterPart::Marks, "_FILTER_MARKS_ORDER_"});
    return problems;
}
