// The longest sequence that the library takes, and the check of every public function against
// it. Below the public header, so that every floor and the programs share the one limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tindel::detail {

// The longest sequence a public function takes: both lengths and the two frame positions
// summed stay within 32-bit signed integers.
constexpr std::size_t maxSequenceLength = 1073741822;

// Throws std::invalid_argument("tindel::<function>: sequence <name> holds N symbols, more than
// the 1073741822 it can take") for a sequence longer than maxSequenceLength; reads only its size.
void checkLength(const char* function, std::string_view name,
                 std::span<const std::uint8_t> sequence);

}  // namespace tindel::detail
