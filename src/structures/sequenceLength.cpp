/*
 * Rejects an overlong sequence by its size alone: one of exactly maxSequenceLength symbols still
 * passes, and the message is put together only on failure, so an accepted call costs one
 * comparison.
 */
#include "structures/sequenceLength.h"

#include <stdexcept>
#include <string>

namespace tindel::detail {

void checkLength(const char* function, std::string_view name,
                 std::span<const std::uint8_t> sequence) {
    if (sequence.size() <= maxSequenceLength) return;
    throw std::invalid_argument(std::string("tindel::") + function + ": sequence " +
                                std::string(name) + " holds " + std::to_string(sequence.size()) +
                                " symbols, more than the " + std::to_string(maxSequenceLength) +
                                " it can take");
}

}  // namespace tindel::detail
