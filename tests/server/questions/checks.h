#pragma once
// Independent solvers: each decodes a record the way the client does and works out from the
// record alone whether it is a sound question with the answer it claims. They throw Fault
// on the first problem and return a few size figures used to compare difficulties.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client_records.h"
#include "server/questions/questions.h"

namespace qtest {

// What one play's questions share: the client reads `meta` and, for the colour grid, the
// grid's shape from the first question only.
struct Play {
  int meta = 1;
  std::optional<std::pair<std::size_t, int>> grid;  // cells and colours of the first grid
};

// Throws Fault when the record is unsound; returns the mini-game's difficulty figures.
std::vector<double> check_record(std::string_view game, const nlohmann::json& record, Play& play);

// Value of an arithmetic phrase such as "6 × 3 - 4" (× and ÷ before + and -).
long evaluate(const std::string& phrase);

// Where the spider ends: crosses every intact strand it meets, the right-hand one first.
int spider_end(const std::vector<std::vector<int>>& strands, int start, int levels);

}  // namespace qtest
