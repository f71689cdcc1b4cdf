// BeepTone in this process (no sound server in CI) and, through a probe with
// a recording stand-in for libpulse, the tones it actually writes, over how
// many connections, and what it does when the server refuses or stalls or
// the library is missing or incomplete.

#include <pulse/sample.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

namespace fs = std::filesystem;

TEST(BeepToneTest, NegativeArgumentsThrow) {
    EXPECT_THROW(BeepTone(-1, 100), std::out_of_range);
    EXPECT_THROW(BeepTone(440, -1), std::out_of_range);
    EXPECT_THROW(BeepTone(-440, -100), std::out_of_range);
}

// Without a sound server these return quietly; with one they play.
TEST(BeepToneTest, ReturnsForValidArguments) {
    EXPECT_NO_THROW(BeepTone(440, 0));
    EXPECT_NO_THROW(BeepTone(0, 0));
    EXPECT_NO_THROW(BeepTone(880, 30));
}

struct Recording {
    bool probeExited = false;
    bool libraryLoaded = false;
    bool logWritten = false;
    std::vector<std::string> calls;  // every line that is not a sample
    std::vector<int> samples;
};

class RecordedToneTest : public ::testing::Test {
  protected:
    // Plays the tones (frequency, duration, ...) in the probe with one
    // player, whose libpulse.so.0 is the one in libraryFolder; server is
    // "REFUSE" or "STALL" for a server that refuses or never answers.
    Recording Play(std::vector<int> tones, const std::string& server = "",
                   const std::string& libraryFolder = ZEPHRANT_FAKE_PULSE_FOLDER) {
        const fs::path log = folder_ / "log";
        std::vector<std::string> environment = {
            "LD_LIBRARY_PATH=" + libraryFolder,
            "ZEPHRANT_FAKE_PULSE_LOG=" + log.string(),
        };
        if (!server.empty()) {
            environment.push_back("ZEPHRANT_FAKE_PULSE_" + server + "=1");
        }
        std::vector<std::string> command = {ZEPHRANT_BEEP_PROBE};
        for (int value : tones) {
            command.push_back(std::to_string(value));
        }
        const auto result = testing::RunChild(command, environment);
        Recording recording;
        recording.probeExited = result.exitCode == 0;
        recording.libraryLoaded = result.output == "loaded\n";
        recording.logWritten = fs::exists(log);
        std::istringstream lines(testing::ReadFile(log));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && (line[0] == '-' || std::isdigit(line[0]) != 0)) {
                recording.samples.push_back(std::stoi(line));
            } else {
                recording.calls.push_back(line);
            }
        }
        return recording;
    }

    testing::TempFolder folder_;
};

TEST_F(RecordedToneTest, PlaysSineOfRequestedPitchAndLength) {
    const auto recording = Play({441, 200});
    ASSERT_TRUE(recording.probeExited);
    EXPECT_TRUE(recording.libraryLoaded);
    const std::string expectedFormat = "new " + std::to_string(PA_SAMPLE_S16NE) + " 44100 1";
    ASSERT_EQ(recording.calls.size(), 5u);
    EXPECT_EQ(recording.calls[0], "connect noautospawn");
    EXPECT_EQ(recording.calls[1], expectedFormat);
    EXPECT_EQ(recording.calls[3], "drain");
    EXPECT_EQ(recording.calls[4], "disconnect");
    // A buffer about one short tone long, not the server's default of two
    // seconds, which a sink without a sound card plays in one block.
    unsigned tlength = 0;
    char adjust[16] = {};
    ASSERT_EQ(std::sscanf(recording.calls[2].c_str(), "playback %u %15s", &tlength, adjust), 2);
    EXPECT_GT(tlength, 0u);
    EXPECT_LE(tlength, 44100u * 2 * 50 / 1000);
    EXPECT_STREQ(adjust, "adjust");

    const auto& samples = recording.samples;
    ASSERT_EQ(samples.size(), 44100u * 200 / 1000);
    int crossings = 0;
    int peak = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        crossings += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
        peak = std::max(peak, std::abs(samples[i]));
    }
    // 441 Hz for 0.2 s: 88.2 periods, two sign changes each.
    EXPECT_NEAR(crossings, 176, 2);
    EXPECT_GT(peak, 8000);
    // Faded in and out: no click at either end.
    EXPECT_LT(std::abs(samples.front()), 100);
    EXPECT_LT(std::abs(samples.back()), 300);
    EXPECT_LT(std::abs(samples[10]), peak / 2);
}

TEST_F(RecordedToneTest, LongToneIsWrittenInFull) {
    const auto recording = Play({1000, 1500});
    ASSERT_TRUE(recording.probeExited);
    EXPECT_EQ(recording.samples.size(), 44100u * 1500 / 1000);
    EXPECT_EQ(recording.calls.back(), "disconnect");
}

// The alarm's tones share one connection and one stream, in order.
TEST_F(RecordedToneTest, TonesOfOnePlayerShareOneConnection) {
    const auto recording = Play({1000, 30, 1200, 40, 890, 25});
    ASSERT_TRUE(recording.probeExited);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "connect noautospawn"), 1);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "drain"), 3);
    EXPECT_EQ(recording.samples.size(), 44100u * (30 + 40 + 25) / 1000);
    EXPECT_EQ(recording.calls.back(), "disconnect");
}

// A server that refuses, or never answers, is tried once for all the tones
// (the probe returns: every wait is bounded), and nothing is played.
TEST_F(RecordedToneTest, MissingOrSilentServerIsTriedOnce) {
    for (const std::string server : {"REFUSE", "STALL"}) {
        SCOPED_TRACE(server);
        fs::remove(folder_ / "log");
        const auto recording = Play({440, 100, 880, 100, 440, 100}, server);
        EXPECT_TRUE(recording.probeExited);
        const std::string attempt = server == "REFUSE" ? "refused" : "connect noautospawn";
        EXPECT_EQ(recording.calls.front(), attempt);
        EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), attempt), 1);
        EXPECT_TRUE(recording.samples.empty());
    }
}

// Nothing to play, nothing to load.
TEST_F(RecordedToneTest, ZeroDurationLoadsNoLibrary) {
    const auto recording = Play({440, 0});
    EXPECT_TRUE(recording.probeExited);
    EXPECT_FALSE(recording.libraryLoaded);
    EXPECT_FALSE(recording.logWritten);
}

// A file that is no library, under the library's name and found first, fails
// to load where the system's copy would otherwise be found: the same as no
// libpulse installed at all.
TEST_F(RecordedToneTest, MissingLibraryLeavesToneSilent) {
    const fs::path broken = folder_ / "broken library";
    fs::create_directory(broken);
    testing::WriteFile(broken / "libpulse.so.0", "no library\n");
    const auto recording = Play({440, 100}, "", broken.string());
    EXPECT_TRUE(recording.probeExited);
    EXPECT_FALSE(recording.libraryLoaded);
}

// A library without one of the functions opens no stream at all.
TEST_F(RecordedToneTest, IncompleteLibraryLeavesToneSilent) {
    const auto recording = Play({440, 100}, "", ZEPHRANT_INCOMPLETE_PULSE_FOLDER);
    EXPECT_TRUE(recording.probeExited);
    EXPECT_TRUE(recording.libraryLoaded);
    EXPECT_FALSE(recording.logWritten);
}

}  // namespace
}  // namespace zephrant
