#pragma once

#include <array>

// The coefficient tables of CModule_DLFilter: the frequency and damping
// coefficients of its two sections (G1, C1, G2, C2), 11 x 11 entries each.
// Entry (i, j) lies at index i + 11 j: i = 0..10 is the frequency index
// (normalised frequency i / 10, 1 = Nyquist), j = 0..10 the resonance index
// (resonance j / 10).
//
// The rows at resonance 0 and 1 (and, for G2 and C2, 0.5) are the tuned
// rows; every other row lies on the straight line between the two tuned
// rows around it, entry by entry. So G2 rises and C2 falls with frequency and
// with resonance, like the tuned rows, and in G1 and C1 the entries from
// i = 3 on stay equal within a row.

constexpr int kcDLFilterTableSide = 11;
constexpr int kcDLFilterTableSize = kcDLFilterTableSide * kcDLFilterTableSide;

typedef std::array<float, kcDLFilterTableSize> DLFilterTable;

extern const DLFilterTable DLFilterTableG1;
extern const DLFilterTable DLFilterTableC1;
extern const DLFilterTable DLFilterTableG2;
extern const DLFilterTable DLFilterTableC2;
