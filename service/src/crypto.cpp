/*
 * Seals and opens short texts with AES-256-GCM, hashes and checks passwords with PBKDF2, and makes
 * random ids and SHA-256 digests. The cipher derives its key once, in the constructor; after that
 * its const methods only read the key and build an OpenSSL context per call. Password hashes carry
 * their own salt and iteration count, so checking one needs nothing but the stored text. Cipher
 * failures come back as none or an empty string, while a failing random source or digest throws in
 * the free functions.
 */
#include "crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include "common/base64.h"

namespace service {
namespace {

constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;
// Part of the key derivation: a different label gives a different key, and texts sealed before the
// change no longer open.
constexpr const char* kInfo = "gridora credential cipher v1";

const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// High four bits first, so the byte 0x3c becomes "3c".
std::string toHex(const unsigned char* data, size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

bool pbkdf2(std::string_view password, std::string_view salt, int iterations, unsigned char* out, size_t n) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), bytesOf(salt),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(n), out) == 1;
}

}  // namespace

CredentialCipher::CredentialCipher(std::string_view key1, std::string_view key2) {
    // With either key empty m_valid stays false, so decrypt() returns none and encrypt() an empty
    // string.
    if (key1.empty() || key2.empty()) return;
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX* ctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    // The parameters below only point at these strings, which therefore have to be writable copies
    // that live until the derivation is done.
    std::string digest = "SHA256", info = kInfo, ikm(key1), salt(key2);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest.data(), 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikm.data(), ikm.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
        OSSL_PARAM_construct_end(),
    };
    m_valid = ctx && EVP_KDF_derive(ctx, m_key, sizeof m_key, params) == 1;
    EVP_KDF_CTX_free(ctx);
    EVP_KDF_free(kdf);
    OPENSSL_cleanse(ikm.data(), ikm.size());
}

std::optional<std::string> CredentialCipher::decrypt(std::string_view text) const {
    if (!m_valid || text.size() > 4096) return std::nullopt;
    const std::string in = base64::base64_decode(std::string(text));
    // The least that can be opened is 12 + 16 = 28 bytes, an empty text. Five characters make 33
    // bytes, 44 in Base64.
    if (in.size() < kNonce + kTag) return std::nullopt;
    const size_t length = in.size() - kNonce - kTag;
    const auto* bytes = bytesOf(in);
    // One byte more than needed, so data() is a real pointer for an empty text too.
    std::vector<unsigned char> plain(length + 1);
    unsigned char tag[kTag];
    std::copy(bytes + kNonce + length, bytes + in.size(), tag);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, tail = 0;
    // GCM's default nonce length is 12 bytes, so none is set here. The tag is checked only by the
    // final call: until that succeeds, what is in plain is unauthenticated and must not be
    // returned.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, m_key, bytes) == 1 &&
                    EVP_DecryptUpdate(ctx, plain.data(), &n, bytes + kNonce, static_cast<int>(length)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag) == 1 &&
                    EVP_DecryptFinal_ex(ctx, plain.data() + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(n + tail));
}

// A fresh nonce per call: repeating one under the same key would break GCM's secrecy and its tag.
// Equal texts therefore seal to different results.
std::string CredentialCipher::encrypt(std::string_view plain) const {
    unsigned char nonce[kNonce];
    if (RAND_bytes(nonce, kNonce) != 1) return {};
    return encrypt(plain, std::string_view(reinterpret_cast<const char*>(nonce), kNonce));
}

std::string CredentialCipher::encrypt(std::string_view plain, std::string_view nonce) const {
    if (!m_valid || nonce.size() != kNonce) return {};
    std::string out(nonce);
    // The ciphertext is as long as the text, and the tag is written straight after it.
    std::vector<unsigned char> sealed(plain.size() + kTag);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, tail = 0;
    const bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, m_key, bytesOf(nonce)) == 1 &&
                    EVP_EncryptUpdate(ctx, sealed.data(), &n, bytesOf(plain), static_cast<int>(plain.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx, sealed.data() + n, &tail) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTag, sealed.data() + n + tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return {};
    out.append(reinterpret_cast<const char*>(sealed.data()), static_cast<size_t>(n + tail) + kTag);
    return base64::base64_encode(out);
}

std::string hashPassword(std::string_view password, int iterations) {
    unsigned char salt[16], hash[32];
    if (RAND_bytes(salt, sizeof salt) != 1) throw std::runtime_error("no random bytes");
    const std::string_view saltText(reinterpret_cast<const char*>(salt), sizeof salt);
    if (!pbkdf2(password, saltText, iterations, hash, sizeof hash)) throw std::runtime_error("PBKDF2 failed");
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + base64::base64_encode(salt, sizeof salt) + "$" +
           base64::base64_encode(hash, sizeof hash);
}

// Recomputes the hash with the salt and iteration count found in the stored text; one that doesn't
// parse counts as a wrong password.
bool verifyPassword(std::string_view password, std::string_view stored) {
    constexpr std::string_view kScheme = "pbkdf2-sha256$";
    if (!stored.starts_with(kScheme)) return false;
    stored.remove_prefix(kScheme.size());
    const size_t a = stored.find('$');
    // After the prefix is gone, "600000$salt$hash" gives a = 6 and b = 11. A missing first
    // separator carries npos into b, so one check covers both.
    const size_t b = a == std::string_view::npos ? a : stored.find('$', a + 1);
    if (b == std::string_view::npos) return false;
    int iterations = 0;
    const auto [ptr, ec] = std::from_chars(stored.data(), stored.data() + a, iterations);
    // The number must fill its whole field, so "600x" is refused, and the upper bound limits the
    // time one check can take.
    if (ec != std::errc() || ptr != stored.data() + a || iterations < 1 || iterations > 10'000'000) return false;
    const std::string salt = base64::base64_decode(std::string(stored.substr(a + 1, b - a - 1)));
    const std::string expected = base64::base64_decode(std::string(stored.substr(b + 1)));
    // The comparison below reads exactly 32 bytes from it.
    if (expected.size() != 32) return false;
    unsigned char hash[32];
    if (!pbkdf2(password, salt, iterations, hash, sizeof hash)) return false;
    return CRYPTO_memcmp(hash, expected.data(), sizeof hash) == 0;
}

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("no random bytes");
    return toHex(raw.data(), bytes);
}

std::string sha256Hex(std::string_view text) {
    unsigned char digest[32];
    unsigned int n = 0;
    // Fetched once: the implicit fetch behind EVP_sha256() costs more than
    // hashing a credential, which every request does.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // The fetched digest is shared by all threads and kept for the life of the process. If the
    // fetch failed, each call throws.
    if (!sha256 || EVP_Digest(text.data(), text.size(), digest, &n, sha256, nullptr) != 1)
        throw std::runtime_error("SHA-256 is unavailable");
    return toHex(digest, n);
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
    // Digests first: equal lengths, so neither the length nor the first
    // difference shows in the time taken.
    const std::string da = sha256Hex(a), db = sha256Hex(b);
    return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}

bool matchesDigest(std::string_view text, std::string_view hexDigest) {
    const std::string d = sha256Hex(text);
    // The size check keeps the comparison from reading past a shorter digest. The hex text itself
    // is compared, so the digest must be lower-case, as toHex() writes it.
    return d.size() == hexDigest.size() && CRYPTO_memcmp(d.data(), hexDigest.data(), d.size()) == 0;
}

}  // namespace service
