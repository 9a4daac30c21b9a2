// The outputs of a batch of inputs: beside each input, or one given output,
// refused when one job would overwrite what another writes or reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlk {

// One input of a batch and the output it writes.
struct OutputJob {
  std::string input;
  std::string output;
};

// The outputs of a batch: output for a single input, else each beside its input with
// extension. Refuses, with the reason in problem, a batch in which one job would
// overwrite the output of another or an input still to be read, an output given for
// several inputs, and standard input ("-") without an output.
std::optional<std::vector<OutputJob>> PlanOutputs(const std::vector<std::string>& inputs,
                                                  const std::optional<std::string>& output,
                                                  std::string_view extension, std::string& problem);

}  // namespace vlk
