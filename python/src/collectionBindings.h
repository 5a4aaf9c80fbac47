// tindel.Collection: a collection's database (tindel-collect's) opened from Python, and the
// ranking of its melodies, read by the C++ code, for extract and cdist.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>

#include <tindel/tindel.h>

namespace tindel::python {

// Whether value is a tindel.Collection.
bool isCollection(pybind11::handle value);

// extract and cdist with a Collection as the choices: the melodies read from its database,
// without the GIL; extract's tuples carry the melody's name after its index, score and
// transposition. Ctrl-C stops them.
pybind11::list extractFromCollection(Sequence query, pybind11::handle collection,
                                     const RankOptions& options);
// cdist's columns are the melodies at positions start..end-1 (end clamped to the size).
pybind11::array cdistFromCollection(const std::vector<std::vector<std::uint8_t>>& queries,
                                    pybind11::handle collection, Measure measure, int k,
                                    int workers, std::size_t start = 0,
                                    std::size_t end = SIZE_MAX);

// extract over the melodies at positions start..end-1 of a Collection, on one thread, for
// tindel.dask's tasks: (position, score, transposition, name, length) tuples, ties going to the
// lower name as over the whole Collection. The C++ code reads the span from the database.
pybind11::list extractSpan(Sequence query, pybind11::handle collection, std::size_t start,
                           std::size_t end, const RankOptions& options);

// The rows of tindel.rank (see rankOf in ranking.cpp) with a Collection as the choices: the
// melodies read from its database on options.workers threads, each row naming its item by the
// stored path instead of an index, as tindel-rank does. Ctrl-C stops it.
pybind11::list rankFromCollection(std::span<const Sequence> queries, pybind11::handle collection,
                                  const RankOptions& options);

// The score as Python sees it (see ranking.cpp).
pybind11::object valueOf(const Score& score, Measure measure);

}  // namespace tindel::python
