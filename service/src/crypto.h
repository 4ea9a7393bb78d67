// The service's cryptography, all from OpenSSL: the credential cipher the
// host uses for the fields that travel encrypted, password hashes, random
// ids and token digests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace service {

// The host's credential cipher (host/README.md): key = HKDF-SHA256(salt = key2,
// input = key1, info = "gridora credential cipher v1"); a text is
// Base64(nonce(12) || AES-256-GCM ciphertext || tag(16)).
class CredentialCipher {
public:
    CredentialCipher(std::string_view key1, std::string_view key2);
    bool valid() const { return m_valid; }
    // None when the text is malformed or was not sealed with these keys.
    std::optional<std::string> decrypt(std::string_view text) const;
    std::string encrypt(std::string_view plain) const;
    // With a given nonce (12 bytes): only for checking the shared vectors.
    std::string encrypt(std::string_view plain, std::string_view nonce) const;

private:
    unsigned char m_key[32] = {};
    bool m_valid = false;
};

// Passwords: PBKDF2-HMAC-SHA256, a 16-byte random salt, 32-byte hash, stored
// as "pbkdf2-sha256$<iterations>$<salt Base64>$<hash Base64>", so a change of
// the iteration count keeps older hashes readable.
std::string hashPassword(std::string_view password, int iterations);
bool verifyPassword(std::string_view password, std::string_view stored);

// Random bytes as lower-case hex (2 characters a byte); throws when the
// system's random source fails.
std::string randomHex(size_t bytes);
// SHA-256 of a text as hex: reset tokens are stored only as their digest.
std::string sha256Hex(std::string_view text);
// Equal texts, in time independent of where they differ.
bool constantTimeEqual(std::string_view a, std::string_view b);
// constantTimeEqual(text, t) where hexDigest = sha256Hex(t) was taken once:
// one digest a call.
bool matchesDigest(std::string_view text, std::string_view hexDigest);

}  // namespace service
