// The recurrence of the dense indel table, shared by the global distance and the search.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tindel::detail {

// Fills rows 1..m, columns 1..n of D: D[i][j] = min(D[i-1][j-1] + c, D[i-1][j] + 1,
// D[i][j-1] + 1), with c = 0 when A[i] + t == B[j] (compared without wrap-around) and c = 2
// otherwise. Reads A[1..m], B[1..n] and row 0 and column 0 of D, which the caller sets first.
void fillIndelTable(const unsigned char* A, const unsigned char* B, int m, int n, int** D, int t);

// A sequence as the dense tables read it: position 0 and position size + 1 hold 0, the symbols
// lie at 1..size.
std::vector<unsigned char> padded(std::span<const std::uint8_t> sequence);

// One row i of that recurrence, cell by cell: writes row[from..n] from above[from - 1..n]
// (row i - 1), row[from - 1] and B[from..n]; a is A[i] + t, or -1 when that lies outside 0..255
// and matches nothing.
void plainIndelRow(const int* above, int* row, const unsigned char* B, int from, int n, int a);

// True when this processor runs wideIndelRow: an x86 processor with AVX2.
bool hasWideIndelRows();

// The same row from column 1 on, eight cells at a time (the last n % 8 cells by plainIndelRow),
// with the values of plainIndelRow cell for cell. Only where hasWideIndelRows() holds.
void wideIndelRow(const int* above, int* row, const unsigned char* B, int n, int a);

}  // namespace tindel::detail
