// The player's own lines of an output: the audio libraries and the toolkit
// write notes too.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace velmo::testing_support {

inline std::vector<std::string> player_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("velmo-player: ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace velmo::testing_support
