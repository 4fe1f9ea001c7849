/*
 * Builds the four 11 × 11 coefficient tables from their tuned rows. Each entry between two tuned
 * rows is interpolated linearly in double and rounded to float once. The helpers are constexpr, so
 * each table is computed at compile time and the four globals are constant-initialised before any
 * dynamic initialiser runs.
 */
#include "kab/module/DLFilterTables.h"

typedef std::array<float, kcDLFilterTableSide> Row;
typedef DLFilterTable Table;

// The tuned rows, frequency index 0 to 10 from left to right.
static constexpr Row kG1Resonance0 = {
    0.0f, 0.62399f, 1.06477f, 1.49471f, 1.49471f, 1.49471f,
    1.49471f, 1.49471f, 1.49471f, 1.49471f, 1.49471f};
static constexpr Row kG1Resonance10 = {
    0.0f, 0.74458f, 1.29208f, 1.51529f, 1.51529f, 1.51529f,
    1.51529f, 1.51529f, 1.51529f, 1.51529f, 1.51529f};
static constexpr Row kC1Resonance0 = {
    2.10723f, 1.42599f, 0.95793f, 0.51180f, 0.51180f, 0.51180f,
    0.51180f, 0.51180f, 0.51180f, 0.51180f, 0.51180f};
static constexpr Row kC1Resonance10 = {
    1.95906f, 1.23911f, 0.70269f, 0.48225f, 0.48225f, 0.48225f,
    0.48225f, 0.48225f, 0.48225f, 0.48225f, 0.48225f};
static constexpr Row kG2Resonance0 = {
    0.0f, 0.06628f, 0.12543f, 0.17898f, 0.22806f, 0.27351f,
    0.31597f, 0.35594f, 0.39381f, 0.42993f, 0.46457f};
static constexpr Row kG2Resonance5 = {
    0.0f, 0.23504f, 0.45750f, 0.66660f, 0.86224f, 1.04460f,
    1.21395f, 1.37044f, 1.51397f, 1.64399f, 1.75947f};
static constexpr Row kG2Resonance10 = {
    0.0f, 0.31242f, 0.61710f, 0.90657f, 1.17376f, 1.41216f,
    1.61593f, 1.78009f, 1.90061f, 1.90163f, 1.90163f};
static constexpr Row kC2Resonance0 = {
    3.72695f, 3.50913f, 3.31597f, 3.14797f, 2.99968f, 2.86713f,
    2.74736f, 2.63811f, 2.53763f, 2.44451f, 2.35764f};
static constexpr Row kC2Resonance5 = {
    0.37716f, 0.36611f, 0.35109f, 0.33253f, 0.31089f, 0.28650f,
    0.25955f, 0.23016f, 0.19835f, 0.16408f, 0.12732f};
static constexpr Row kC2Resonance10 = {
    0.20172f, 0.00170f, 0.00163f, 0.00153f, 0.00139f, 0.00122f,
    0.00101f, 0.00078f, 0.00053f, 0.00053f, 0.00053f};

// Rows jFrom to jTo (inclusive): the tuned rows at both ends, the rows
// between them on the straight line from one to the other.
static constexpr void FillRows(Table& table, const Row& from, int jFrom, const Row& to, int jTo)
{
    // Needs jTo > jFrom, or the weight divides by zero. The end rows are copied rather than
    // computed, so the tuned values come through unrounded.
    for (int j = jFrom; j <= jTo; ++j)
    {
        const double dWeight = static_cast<double>(j - jFrom) / (jTo - jFrom);
        for (int i = 0; i < kcDLFilterTableSide; ++i)
        {
            float fValue = from[i];
            if (j == jTo)
                fValue = to[i];
            else if (j > jFrom)
                fValue = static_cast<float>((1.0 - dWeight) * from[i] + dWeight * to[i]);
            // Row j fills indices 11 j to 11 j + 10, so rows 0 to 10 together write all 121
            // entries.
            table[i + kcDLFilterTableSide * j] = fValue;
        }
    }
}

static constexpr Table TwoRowTable(const Row& resonance0, const Row& resonance10)
{
    Table table{};
    FillRows(table, resonance0, 0, resonance10, 10);
    return table;
}

static constexpr Table ThreeRowTable(const Row& resonance0, const Row& resonance5,
                                     const Row& resonance10)
{
    Table table{};
    // Row 5 is written by both calls with the same tuned values: as the end of the first span and
    // as the start of the second.
    FillRows(table, resonance0, 0, resonance5, 5);
    FillRows(table, resonance5, 5, resonance10, 10);
    return table;
}

// The header's extern declarations give these const tables external linkage; without those
// declarations each table would stay local to this file.
const DLFilterTable DLFilterTableG1 = TwoRowTable(kG1Resonance0, kG1Resonance10);
const DLFilterTable DLFilterTableC1 = TwoRowTable(kC1Resonance0, kC1Resonance10);
const DLFilterTable DLFilterTableG2 = ThreeRowTable(kG2Resonance0, kG2Resonance5, kG2Resonance10);
const DLFilterTable DLFilterTableC2 = ThreeRowTable(kC2Resonance0, kC2Resonance5, kC2Resonance10);
