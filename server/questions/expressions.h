#pragma once
// Arithmetic phrases with a known value, e.g. "6 × 3 - 4" for 14. Operators are "+", "-"
// and "×" with the usual precedence (× first, then left to right); operands are whole
// numbers from 0 up, and no step of the left-to-right reading goes below zero.

#include <string>

#include "server/questions/random.h"

namespace norvane::questions::gen {

enum class Ops { Add, AddSub, All };

// A phrase of `terms` numbers (1 to 3) whose value is `value` (value >= 0).
std::string make_expression(Rng& rng, int value, int terms, Ops ops);

}  // namespace norvane::questions::gen
