#include "api/inputs.h"

#include <stdexcept>

#include "structures/indelTable.h"

namespace tindel::detail {

std::string methodName(Method method) {
    switch (method) {
        case Method::dense: return "Method::dense";
        case Method::sparse: return "Method::sparse";
        case Method::sparseFast: return "Method::sparseFast";
        case Method::bitParallel: return "Method::bitParallel";
    }
    return "Method(" + std::to_string(static_cast<int>(method)) + ")";
}

void notOffered(const char* function, Method method, const char* offered) {
    throw std::invalid_argument(std::string("tindel::") + function + ": " + methodName(method) +
                                " is not offered (" + offered + ")");
}

void checkLength(const char* function, const char* name, Sequence sequence) {
    if (sequence.size() <= maxSequenceLength) return;
    throw std::invalid_argument(std::string("tindel::") + function + ": sequence " + name +
                                " holds " + std::to_string(sequence.size()) +
                                " symbols, more than the " + std::to_string(maxSequenceLength) +
                                " it can take");
}

void requireDenseOrSparse(const char* function, Method method) {
    if (method != Method::dense && method != Method::sparse)
        notOffered(function, method, "dense or sparse");
}

callInputs inputsOf(const char* function, const char* nameA, Sequence a, const char* nameB,
                    Sequence b) {
    checkLength(function, nameA, a);
    checkLength(function, nameB, b);
    return {static_cast<int>(a.size()), static_cast<int>(b.size()), padded(a), padded(b)};
}

}  // namespace tindel::detail
