// Names of the measures and the order of scores.
#include <array>
#include <cstdint>

#include "ranking/ranking.h"

namespace tindel {

namespace {

// Read in both directions, by measureName and parseMeasure: a measure without a row here would be
// named "global" and could not be parsed.
constexpr std::array<std::pair<Measure, std::string_view>, 4> names{{
    {Measure::global, "global"},
    {Measure::normalized, "normalized"},
    {Measure::local, "local"},
    {Measure::occurrences, "occurrences"},
}};

// The normalized distance as a fraction; 0/1 for two empty sequences. Distances and lengths
// fit 32 bits, so the cross products of two fractions fit 64.
struct Fraction {
    std::uint64_t numerator, denominator;
};

Fraction normalized(const Score& score) {
    const std::uint64_t length = score.queryLength + score.itemLength;
    // A denominator of 0 would make scoreValue divide 0 by 0, and would make both cross products
    // in compareScores 0, a tie with every score.
    if (length == 0) return {0, 1};
    return {static_cast<std::uint64_t>(score.distance), length};
}

int sign(std::uint64_t a, std::uint64_t b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

std::string_view measureName(Measure measure) {
    for (const auto& [each, name] : names)
        if (each == measure) return name;
    return "global";
}

std::optional<Measure> parseMeasure(std::string_view name) {
    // The match is exact, case included; any other spelling gives nullopt.
    for (const auto& [measure, each] : names)
        if (each == name) return measure;
    return std::nullopt;
}

// Lower is better except under occurrences, where the value is a count and higher is better;
// compareScores handles that reversal.
double scoreValue(const Score& score, Measure measure) {
    switch (measure) {
        case Measure::normalized: {
            const Fraction f = normalized(score);
            return static_cast<double>(f.numerator) / static_cast<double>(f.denominator);
        }
        case Measure::occurrences:
            return static_cast<double>(score.occurrences);
        case Measure::global:
        case Measure::local:
            break;
    }
    return score.distance;
}

int compareScores(const Score& a, const Score& b, Measure measure) {
    switch (measure) {
        case Measure::normalized: {
            const Fraction x = normalized(a), y = normalized(b);
            // Cross products compare exactly, without rounding: 3/10 against 2/6 gives 18 < 20, so
            // a ranks first.
            return sign(x.numerator * y.denominator, y.numerator * x.denominator);
        }
        case Measure::occurrences:
            // The arguments are swapped so that more occurrences rank first: 5 against 2 gives
            // sign(2, 5) = -1. Distance plays no part.
            return sign(b.occurrences, a.occurrences);
        case Measure::global:
        case Measure::local:
            break;
    }
    return a.distance < b.distance ? -1 : a.distance > b.distance ? 1 : 0;
}

int compareRanked(const Ranked& a, const Ranked& b, Measure measure) {
    const int order = compareScores(a.score, b.score, measure);
    // Names and indices matter only on equal scores, so the result is 0 only when both of those
    // match too.
    if (order != 0) return order;
    return detail::compareTies(a.name, a.index, b.name, b.index);
}

}  // namespace tindel
