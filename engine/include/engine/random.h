// The uniform 32-bit random source. Self-seeding unless seeded (tests, --seed).
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    Random();                          // seeded from std::random_device
    explicit Random(uint32_t seed) : m_gen(seed) {}
    void seed(uint32_t s) { m_gen.seed(s); }
    uint32_t next() { return static_cast<uint32_t>(m_gen()); }

private:
    std::mt19937 m_gen;
};

}  // namespace engine
