// The codes shared with R: the entry points take them as plain integers,
// and they index the dispatch tables. R's own tables (R/model.R) and the
// tests' are checked against this header as installed, so it is their one
// source: every enumeration is written `enum class Name : int { a = 0, ... }`
// with codes from 0 without gaps, and LastCode names its last code.
#pragma once

#ifndef __cplusplus
#error "codes.h is a C++ header"
#endif

enum class Approach : int { hom = 0, bin = 1, val = 2 };
enum class BlockType : int {
    nul = 0, com = 1, cfn = 2, rfn = 3, reg = 4, cre = 5, rre = 6, avg = 7, dnc = 8
};
enum class DiagMode : int { plain = 0, diag = 1, ignoreDiag = 2 };
// regFun: the summary of each line of a regular block.
enum class Summary : int { max = 0, sum = 1, mean = 2 };
// homFun: the deviation measure of the homogeneity approach.
enum class Deviation : int { ss = 0, ad = 1 };
// usePreSpecVal: the centre of a deviation measure: the values' own (mean
// or median), the pre-specified value, zero, or the larger of own and
// pre-specified.
enum class Centre : int { own = 0, prespec = 1, zero = 2, larger = 3 };

namespace quorvane {

template <class Code> struct LastCode;
template <> struct LastCode<Approach> { static constexpr Approach value = Approach::val; };
template <> struct LastCode<BlockType> { static constexpr BlockType value = BlockType::dnc; };
template <> struct LastCode<DiagMode> { static constexpr DiagMode value = DiagMode::ignoreDiag; };
template <> struct LastCode<Summary> { static constexpr Summary value = Summary::mean; };
template <> struct LastCode<Deviation> { static constexpr Deviation value = Deviation::ad; };
template <> struct LastCode<Centre> { static constexpr Centre value = Centre::larger; };

// The number of codes of an enumeration.
template <class Code>
constexpr int codeCount = static_cast<int>(LastCode<Code>::value) + 1;

// Whether v is a code of the enumeration.
template <class Code>
constexpr bool isCode(int v) {
    return v >= 0 && v < codeCount<Code>;
}

// Switches over codes list every code and have no default, so that the
// build (-Werror=switch) fails where a code is missing. Only a value outside
// its enumeration, which the entry points refuse before any work, runs past
// such a switch: into notACode(), whose exception the entry point reports
// as an internal error.
struct NotACode {};
[[noreturn]] inline void notACode() { throw NotACode{}; }

}  // namespace quorvane
