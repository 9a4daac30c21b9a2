// Work split into parts that threads do at once.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace vlk::render {

// Runs part(k) for every k in [0, count): part 0 on this thread, each other
// on a thread of its own, or, where no more threads can be started, in turn
// on this one after its own. Returns once every part has ended.
template <class Part>
void RunPartsOnThreads(std::size_t count, const Part& part) {
  std::size_t started = 1;
  std::vector<std::jthread> workers;  // joined however this scope is left
  try {
    for (; started < count; ++started) workers.emplace_back(part, started);
  } catch (const std::system_error&) {
    // Fewer threads than parts: this one does the rest.
  }
  if (count > 0) part(std::size_t{0});
  for (std::size_t k = started; k < count; ++k) part(k);
}

}  // namespace vlk::render
