// Reading the page and its drawings in tests: counting the elements that a piece of markup holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How many times what occurs in text, overlaps included.
inline std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

// The alignment drawings of a page (each <svg class="alignment"> up to its </svg>), in order.
inline std::vector<std::string> drawings(const std::string& page) {
    std::vector<std::string> found;
    const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"alignment\"";
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
        const std::size_t end = page.find("</svg>", at);
        if (end == std::string::npos) break;
        found.push_back(page.substr(at, end + 6 - at));
        at = end;
    }
    return found;
}
