/*
 * Rejects a method that a function does not offer by throwing std::invalid_argument, and turns a
 * call's two sequences into the padded buffers and int lengths that the internal algorithms take.
 * The method check needs no sequence, so a caller can run it before anything is copied.
 */
#include "api/inputs.h"

#include <stdexcept>

#include "structures/indelTable.h"

namespace tindel::detail {

void notOffered(const char* function, Method method, std::initializer_list<Method> offered) {
    std::string names;
    std::size_t written = 0;
    for (const Method each : offered) {
        // The separator is chosen before written goes up, so written + 1 == offered.size() marks
        // the last name: three methods read "dense, sparse or bitParallel".
        if (written > 0) names += written + 1 == offered.size() ? " or " : ", ";
        names += methodName(each);
        ++written;
    }
    const std::string_view name = methodName(method);
    const std::string shown = name.empty()
                                  ? "Method(" + std::to_string(static_cast<int>(method)) + ")"
                                  : "Method::" + std::string(name);
    throw std::invalid_argument(std::string("tindel::") + function + ": " + shown +
                                " is not offered (" + names + ")");
}

void requireDenseOrSparse(const char* function, Method method) {
    if (method != Method::dense && method != Method::sparse)
        notOffered(function, method, {Method::dense, Method::sparse});
}

callInputs inputsOf(const char* function, const char* nameA, Sequence a, const char* nameB,
                    Sequence b) {
    // Both lengths are checked before the casts to int and before either copy is made.
    checkLength(function, nameA, a);
    checkLength(function, nameB, b);
    return {static_cast<int>(a.size()), static_cast<int>(b.size()), padded(a), padded(b)};
}

}  // namespace tindel::detail
