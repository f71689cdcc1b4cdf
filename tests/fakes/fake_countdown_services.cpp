#include "tests/fakes/fake_countdown_services.h"

namespace zephrant::testing {

bool FakeCountdownServices::OpenTarget(const std::string& target) {
    log_.push_back("open " + target);
    return true;
}

void FakeCountdownServices::BeepTone(int frequency, int durationMs) {
    log_.push_back("tone " + std::to_string(frequency) + "/" + std::to_string(durationMs));
}

void FakeCountdownServices::EndTones() {
    log_.push_back("tones end");
}

bool FakeCountdownServices::FileExists(const std::string& path) {
    return existing.contains(path);
}

}  // namespace zephrant::testing
