// The state behind tindel::PreparedQuery: the query's own copy and its prepared pattern, which
// views that copy.
#pragma once

#include <cstdint>
#include <vector>

#include "alignment/nearestPassage.h"
#include "tindel/tindel.h"

struct tindel::PreparedQuery::State {
    std::vector<std::uint8_t> melody;
    detail::PreparedPattern pattern;
};
