// The gap corpus: time stamps of recorders that pause, restart, step back
// and are joined, built run by run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlk::test::gaps {

constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kStart = std::int64_t{1262304000} * kSecond;  // 2010-01-01T00:00:00Z
constexpr std::int64_t kMs100 = 100000;

// Stamps built run by run, as the recorders of the gap corpus make them.
class Stamps {
 public:
  Stamps& Run(std::uint64_t sweeps, std::int64_t intervalUs) {
    for (std::uint64_t i = 0; i < sweeps; ++i) {
      if (!m_times.empty()) m_next += intervalUs;
      m_times.push_back(m_next);
    }
    return *this;
  }
  // The next stamp is so much later (earlier when negative) than a run's next would be.
  Stamps& Jump(std::int64_t us) {
    m_next += us;
    return *this;
  }
  // The stamps so far.
  const std::vector<std::int64_t>& Times() const { return m_times; }

 private:
  std::vector<std::int64_t> m_times;
  std::int64_t m_next = kStart;
};

struct CorpusCase {
  const char* what;
  Stamps stamps;
  std::size_t breaks;  // breaks of the time axis, all shown in a plot of 400 pixels
};

inline std::vector<CorpusCase> Corpus() {
  const std::int64_t day = 86400 * kSecond;
  return {
      {"steady", Stamps().Run(3000, kMs100), 0},
      {"a pause of 1 s", Stamps().Run(300, kMs100).Jump(kSecond).Run(300, kMs100), 1},
      {"pauses of a minute, an hour and a day",
       Stamps().Run(500, kMs100).Jump(60 * kSecond).Run(500, kMs100).Jump(3600 * kSecond).Run(200, kMs100)
           .Jump(day).Run(800, kMs100), 3},
      {"two recordings an hour apart joined",
       Stamps().Run(1000, kMs100).Jump(3600 * kSecond - 1000 * kMs100).Run(1000, kMs100), 1},
      {"a step back", Stamps().Run(700, kMs100).Jump(-3 * kSecond).Run(700, kMs100), 1},
      {"a gap of years", Stamps().Run(50, kMs100).Jump(std::int64_t{96} * 365 * day).Run(5000, kMs100), 1},
      {"a break at the first sweep", Stamps().Run(1, 0).Jump(3600 * kSecond).Run(2000, kMs100), 1},
      {"a break at the last sweep", Stamps().Run(2000, kMs100).Jump(3600 * kSecond).Run(1, 0), 1},
      {"two sweeps", Stamps().Run(2, kSecond), 0},
      {"one sweep", Stamps().Run(1, 0), 0},
      {"all sweeps one stamp", Stamps().Run(500, 0), 0},
      {"a fast and a slow part", Stamps().Run(4000, 10000).Jump(kSecond).Run(600, 1000000), 600},
      {"stamps only going backwards", Stamps().Run(1, 0).Jump(-kSecond).Run(1, 0).Jump(-kSecond).Run(1, 0), 2},
  };
}

}  // namespace vlk::test::gaps
