// The credential cipher: the Java host and an independent OpenSSL version of
// the same scheme (as the service will run it) agree on the shared vectors in
// host/testdata/cipher_vectors.json; tampered or malformed texts give nothing.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "common/base64.h"
#include "host/java_invoke.h"
#include "host_test_support.h"

namespace {

// Checks AES-256-GCM encryption under an HKDF-derived key by running two implementations against
// each other. The OpenSSL helpers derive a key from two key texts and seal a text into Base64 of
// nonce, cipher text and tag. The vectors pin that form for OpenSSL and for the Java host. Further
// tests let one side read what the other wrote, and alter single parts of a sealed text to see it
// refused. Tests on the Cipher fixture need a started Java host; the plain OpenSSL test does not.
constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;
// HKDF mixes this text into the key, so changing one character gives a different key and the
// expected texts in the vectors no longer match.
constexpr const char* kInfo = "gridora credential cipher v1";

// ---- the scheme with OpenSSL ----

std::vector<unsigned char> deriveKey(const std::string& key1, const std::string& key2) {
    // 32 bytes is the AES-256 key length. An empty vector on return means that the derivation
    // failed.
    std::vector<unsigned char> key(32);
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
    std::string digest = "SHA256";
    std::string info = kInfo;
    // key1 is the input key material and key2 the salt, so their order counts. Both are used as
    // the characters they are, without Base64 decoding. The copies give the parameter constructors
    // non-const pointers and must live until the derive call, because the parameters point into
    // them.
    std::string ikm = key1, salt = key2;
    // Length 0 for the digest name lets OpenSSL measure the string itself; the octet strings need
    // their explicit sizes.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest.data(), 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikm.data(), ikm.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
        OSSL_PARAM_construct_end(),
    };
    const int ok = EVP_KDF_derive(ctx, key.data(), key.size(), params);
    EVP_KDF_CTX_free(ctx);
    EVP_KDF_free(kdf);
    if (ok != 1) key.clear();
    return key;
}

// Gives an empty text on failure. That cannot be mistaken for a result, since even an empty
// plaintext seals to 12 + 16 = 28 bytes, which is 40 Base64 characters.
std::string sslEncrypt(const std::string& text, const std::string& key1, const std::string& key2,
                       const std::string& nonce) {
    const auto key = deriveKey(key1, key2);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out = nonce;
    std::vector<unsigned char> sealed(text.size() + kTag);
    int n = 0, tail = 0;
    // The chain stops at the first failure, so the nonce length is checked before OpenSSL reads 12
    // bytes, its GCM default, from the pointer. The tag exists only after the final step. GCM does
    // not pad, so n + tail equals the text size and the tag fits exactly behind it.
    bool ok = !key.empty() && nonce.size() == kNonce &&
              EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(),
                                 reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
              EVP_EncryptUpdate(ctx, sealed.data(), &n, reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx, sealed.data() + n, &tail) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTag, sealed.data() + n + tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return {};
    out.append(reinterpret_cast<const char*>(sealed.data()), static_cast<size_t>(n + tail) + kTag);
    return base64::base64_encode(out);
}

std::optional<std::string> sslDecrypt(const std::string& text, const std::string& key1, const std::string& key2) {
    const std::string in = base64::base64_decode(text);
    // Without this check the unsigned subtraction for the length would wrap around. Exactly 28
    // bytes pass and stand for an empty plaintext, which the optional keeps apart from a refusal.
    if (in.size() < kNonce + kTag) return std::nullopt;
    const auto key = deriveKey(key1, key2);
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    const size_t length = in.size() - kNonce - kTag;
    std::vector<unsigned char> plain(length + 1);
    std::vector<unsigned char> tag(bytes + kNonce + length, bytes + in.size());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, tail = 0;
    // The update step writes plaintext before anything is authenticated; the final step compares
    // the tag, which must be set by then. The bytes are therefore handed out only after the whole
    // chain has succeeded.
    const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), bytes) == 1 &&
                    EVP_DecryptUpdate(ctx, plain.data(), &n, bytes + kNonce, static_cast<int>(length)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(ctx, plain.data() + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(n + tail));
}

// ---- the shared vectors ----

struct Vector {
    // The nonce is kept as Base64, the plaintext as it is. loadVectors fills these by position,
    // and as all are strings, a changed order would still compile.
    std::string name, key1, key2, plaintext, nonce, expected;
};

std::vector<Vector> loadVectors() {
    // Starts from the path the compiler was given for this source, so a relative one still depends
    // on the working directory.
    const auto path = std::filesystem::path(__FILE__).parent_path() / "../../host/testdata/cipher_vectors.json";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    std::vector<Vector> out;
    // A file that cannot be opened leaves an empty text, which is a parse error too, so it also
    // ends in an empty list.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("vectors")) return out;
    for (const auto& v : doc["vectors"].GetArray()) {
        auto get = [&v](const char* name) {
            return std::string(v[name].GetString(), v[name].GetStringLength());
        };
        out.push_back({get("name"), get("key1"), get("key2"), get("plaintext"), get("nonce"), get("expected")});
    }
    return out;
}

TEST(CipherVectors, OpenSslMatchesEveryVector) {
    const auto vectors = loadVectors();
    ASSERT_FALSE(vectors.empty()) << "host/testdata/cipher_vectors.json missing or damaged";
    for (const auto& v : vectors) {
        EXPECT_EQ(sslEncrypt(v.plaintext, v.key1, v.key2, base64::base64_decode(v.nonce)), v.expected) << v.name;
        EXPECT_EQ(sslDecrypt(v.expected, v.key1, v.key2), v.plaintext) << v.name;
    }
}

class Cipher : public hosttest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        startHost();
    }
    const std::string k1 = "nYmJcd2enhOX8w7iTWE6WL62JafoYXfzS1ZxrFYDKQQtYB5+X7csPSAs7ntmgDJ9St+PNKuRFwM1YM7NLvThSw==";
    const std::string k2 = "eAR1ReEIX0Mk9sTRJnnY4EYQXTTXV7F79xgQ/ZHmnuufEo0ALEyCzerVTiI8WXKUhiU2IMTQFap8TWIomIQG2g==";
};

TEST_F(Cipher, JavaHostMatchesEveryVector) {
    ASSERT_TRUE(m_host);
    for (const auto& v : loadVectors()) {
        // The plaintext crosses as Base64, so the Java string holds plain ASCII whatever the
        // vector contains.
        const std::string java = callStaticString(
            "com/qn/nw/CipherProbe", "encryptWithNonce",
            "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
            {hosttest::objectArg(javaString(base64::base64_encode(v.plaintext))),
             hosttest::objectArg(javaString(v.key1)), hosttest::objectArg(javaString(v.key2)),
             hosttest::objectArg(javaString(v.nonce))});
        EXPECT_EQ(java, v.expected) << v.name;
        EXPECT_EQ(javaInvoke::Decrypt(v.expected, v.key1, v.key2), v.plaintext) << v.name;
    }
}

TEST_F(Cipher, EachEncryptionUsesAFreshNonceAndOpenSslReadsIt) {
    ASSERT_TRUE(m_host);
    const std::string text = "pässwörd 🎲";
    const std::string first = javaInvoke::Encrypt(text, k1, k2);
    const std::string second = javaInvoke::Encrypt(text, k1, k2);
    EXPECT_NE(first, second);
    // The text is 15 bytes in UTF-8, so 12 + 15 + 16 = 43 are expected. Java's modified UTF-8
    // would spend 6 bytes instead of 4 on the emoji and miss this count.
    EXPECT_EQ(base64::base64_decode(first).size(), kNonce + text.size() + kTag);
    EXPECT_EQ(javaInvoke::Decrypt(second, k1, k2), text);
    EXPECT_EQ(sslDecrypt(first, k1, k2), text);
}

TEST_F(Cipher, TamperedMalformedOrWronglyKeyedTextsDecryptToNothing) {
    ASSERT_TRUE(m_host);
    const std::string sealed = javaInvoke::Encrypt("hunter2", k1, k2);
    const std::string raw = base64::base64_decode(sealed);
    // Flips the lowest bit of one byte. "hunter2" seals to 12 + 7 + 16 = 35 bytes, so positions 0,
    // 12 and 34 hit the nonce, the cipher text and the tag.
    auto flipped = [&raw](size_t at) {
        std::string copy = raw;
        copy[at] = static_cast<char>(copy[at] ^ 0x01);
        return base64::base64_encode(copy);
    };
    struct Case {
        const char* name;
        std::string text, key1, key2;
    };
    // The two shortened texts fail for different reasons: 32 bytes are still long enough to be
    // split, but the tag is then read from the wrong place, while 27 bytes cannot hold a nonce and
    // a tag.
    const Case cases[] = {
        {"nonce changed", flipped(0), k1, k2},
        {"cipher text changed", flipped(kNonce), k1, k2},
        {"tag changed", flipped(raw.size() - 1), k1, k2},
        {"cut short", base64::base64_encode(raw.substr(0, raw.size() - 3)), k1, k2},
        {"shorter than nonce and tag", base64::base64_encode(raw.substr(0, kNonce + kTag - 1)), k1, k2},
        {"not Base64", "@@not base64@@", k1, k2},
        {"Base64 with a line break", sealed.substr(0, 8) + "\n" + sealed.substr(8), k1, k2},
        {"empty", "", k1, k2},
        {"other first key", sealed, k1 + "x", k2},
        {"other second key", sealed, k1, k2 + "x"},
        {"keys swapped", sealed, k2, k1},
        {"no keys", sealed, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(javaInvoke::Decrypt(c.text, c.key1, c.key2), "") << c.name;
    // The unaltered text still opens after all the refusals, so those came from the changes and
    // not from a bad sealed text or a host left unusable.
    EXPECT_EQ(javaInvoke::Decrypt(sealed, k1, k2), "hunter2");
    EXPECT_EQ(javaInvoke::Encrypt("hunter2", "", k2), "") << "no encryption without both keys";
}

}  // namespace
