// What a user may type as a number outside the grid: plain decimals only.

#include "base/TypedNumber.h"
#include "tests/support/PrintQString.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One typed text and its expected result, where nullopt means ParseTypedNumber must refuse the
// text.
struct Typed {
    const char* text;
    std::optional<double> value; // nullopt: refused
};

// Lets gtest print a failing parameter as its quoted text rather than as raw bytes.
void PrintTo(const Typed& t, std::ostream* os) {
    *os << '"' << t.text << '"';
}

// With ',' as the language's separator beside '.'.
const Typed kTyped[] = {
    {"40", 40.0},
    {"60.5", 60.5},
    {"60,5", 60.5},
    {"-1", -1.0},
    {"+2.25", 2.25},
    {"  7 ", 7.0},
    {".5", 0.5},
    {"5.", 5.0},
    {"007", 7.0},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"abc", std::nullopt},
    {"nan", std::nullopt},
    {"NaN", std::nullopt},
    {"inf", std::nullopt},
    {"-Infinity", std::nullopt},
    {"1e3", std::nullopt},
    {"1E-3", std::nullopt},
    {"0x10", std::nullopt},
    {"4 5", std::nullopt},
    {"4.5.6", std::nullopt},
    {"4,5.6", std::nullopt},
    {"--4", std::nullopt},
    {"4-", std::nullopt},
    {"+", std::nullopt},
    {"-.", std::nullopt},
    {"5%", std::nullopt},
    {"\xd9\xa5", std::nullopt}, // an Arabic-Indic five: a digit, not a plain one
};

class TypedNumber : public testing::TestWithParam<Typed> {};

TEST_P(TypedNumber, PlainDecimalsAreNumbersAndNothingElseIs) {
    const Typed& t = GetParam();
    // Each text is parsed with "," as an extra fraction separator beside '.', so "60,5" gives 60.5
    // while "4,5.6", with two separators, is refused.
    EXPECT_EQ(ParseTypedNumber(QString::fromUtf8(t.text), u","), t.value);
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedNumber, testing::ValuesIn(kTyped));

// Without the second argument only '.' separates the fraction.
TEST(TypedNumberSeparators, OnlyThePointAndTheSeparatorsGivenSeparateTheFraction) {
    EXPECT_EQ(ParseTypedNumber(u"2.5"), 2.5) << "the point always";
    EXPECT_EQ(ParseTypedNumber(u"2,5"), std::nullopt) << "no comma unless given";
    EXPECT_EQ(ParseTypedNumber(u"2'5", u"'"), 2.5);
    // A 1 followed by 400 zeros is 1e400, beyond the largest double (about 1.8e308), so it must be
    // refused rather than turned into infinity.
    EXPECT_EQ(ParseTypedNumber(QStringLiteral("1") + QString(400, u'0')), std::nullopt)
        << "beyond a double";
}

} // namespace
