#pragma once

// System services for tests: opens and tones go to a log that the test may
// share with its other fakes, so the order of all effects shows; no target is
// opened and no sound is made.

#include <set>
#include <string>
#include <vector>

#include "engine/countdown.h"

namespace zephrant::testing {

// Effects in the order they happened, one line each.
using Log = std::vector<std::string>;

class FakeCountdownServices final : public ICountdownServices {
  public:
    explicit FakeCountdownServices(Log& log) : log_(log) {}

    // Logs "open <target>" and reports success.
    bool OpenTarget(const std::string& target) override;
    // Logs "tone <frequency>/<duration>".
    void BeepTone(int frequency, int durationMs) override;
    // Logs "tones end".
    void EndTones() override;
    // True for the paths in existing only.
    bool FileExists(const std::string& path) override;

    std::set<std::string> existing;

  private:
    Log& log_;
};

}  // namespace zephrant::testing
