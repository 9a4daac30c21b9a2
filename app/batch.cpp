#include "app/batch.h"

#include <map>

#include "app/messages.h"
#include "conversion/output_path.h"
#include "platform/file.h"

namespace vlk {

std::optional<std::vector<OutputJob>> PlanOutputs(const std::vector<std::string>& inputs,
                                                  const std::optional<std::string>& output,
                                                  std::string_view extension, std::string& problem) {
  std::vector<OutputJob> jobs;
  if (output) {
    if (inputs.size() > 1) {
      problem = "-o/--output takes a single INPUT; without it each output goes beside its input";
      return std::nullopt;
    }
    jobs.push_back({inputs.front(), *output});
    return jobs;
  }
  std::map<std::string, std::string> outputsSeen;  // identity -> input that writes it
  std::map<std::string, std::string> inputsSeen;   // identity -> input as given
  for (const std::string& input : inputs) {
    if (input == "-") {
      problem = "-: standard input has no place for its output beside it; give -o PATH (or -o - for standard output)";
      return std::nullopt;
    }
    inputsSeen.emplace(platform::FileIdentity(input), input);
  }
  for (const std::string& input : inputs) {
    OutputJob job{input, ProposeOutputPath(input, extension)};
    const std::string key = platform::FileIdentity(job.output);
    if (auto [it, fresh] = outputsSeen.emplace(key, input); !fresh) {
      problem = DisplayPath(it->second) + " and " + DisplayPath(input) + " would both write " +
                DisplayPath(job.output) + "; convert them one at a time with -o";
      return std::nullopt;
    }
    // An input whose own output is itself is left to the run, which refuses it.
    if (auto it = inputsSeen.find(key); it != inputsSeen.end() && it->second != input &&
                                        platform::FileIdentity(input) != key) {
      problem = DisplayPath(input) + " would write " + DisplayPath(job.output) +
                ", which is also an input; convert them one at a time with -o";
      return std::nullopt;
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace vlk
