// The self-seeding random source. The whole generator state is seeded, not
// one 32-bit word, so runs differ in more than 2^32 ways.
#include "engine/random.h"

#include <array>
#include <chrono>
#include <exception>

namespace engine {
namespace {

std::array<uint32_t, 8> freshSeedWords() {
    std::array<uint32_t, 8> words{};
    try {
        std::random_device device;
        for (auto& w : words) w = device();
    } catch (const std::exception&) {
        // No entropy source on this platform: the clock still differs per run.
        const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<uint32_t>(now >> (i % 2 * 32)) ^ static_cast<uint32_t>(i);
    }
    return words;
}

}  // namespace

Random::Random() {
    const auto words = freshSeedWords();
    std::seed_seq seq(words.begin(), words.end());
    m_gen.seed(seq);
}

}  // namespace engine
