// The recurrence of the dense indel table, shared by the global distance and the search.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Fills rows 1..m, columns 1..n of D: D[i][j] = min(D[i-1][j-1] + c, D[i-1][j] + 1,
// D[i][j-1] + 1), with c = 0 when A[i] + t == B[j] (compared without wrap-around) and c = 2
// otherwise. Reads A[1..m], B[1..n] and row 0 and column 0 of D, which the caller sets first.
void fillIndelTable(const unsigned char* A, const unsigned char* B, int m, int n, int** D, int t);

// A sequence as the dense tables read it: position 0 and position size + 1 hold 0, the symbols
// lie at 1..size.
std::vector<unsigned char> padded(std::span<const std::uint8_t> sequence);
