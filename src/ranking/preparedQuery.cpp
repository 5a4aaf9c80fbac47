#include "ranking/preparedQuery.h"

#include "ranking/measures.h"

namespace tindel {

namespace {

// The copy first, then the pattern over it; the state stays where it was made, so the view holds.
std::shared_ptr<const PreparedQuery::State> prepare(Sequence query) {
    auto state = std::make_shared<PreparedQuery::State>();
    state->melody.assign(query.begin(), query.end());
    state->pattern = detail::preparePattern(state->melody);
    return state;
}

}  // namespace

PreparedQuery::PreparedQuery(Sequence query)
    : state_((detail::checkLength("PreparedQuery", "query", query), prepare(query))) {}

Sequence PreparedQuery::sequence() const { return state_->melody; }

}  // namespace tindel
