// The cipher behind "Encrypt" and "Decrypt" (account credentials on the wire).
// The service implements the same scheme; host/testdata/cipher_vectors.json
// holds shared vectors that both sides are tested against.
//
// Scheme, version 1:
//   key   = HKDF-SHA256(salt = UTF-8 of key2, input key = UTF-8 of key1,
//                       info = "gridora credential cipher v1", 32 bytes)
//   nonce = 12 fresh random bytes per call
//   out   = standard Base64 (with "=") of nonce || AES-256-GCM(key, nonce, UTF-8
//           of the text, no associated data) || 16-byte tag
// The key strings are used as the texts they are (not Base64-decoded), and
// both must be non-empty. Any failure gives the empty text: Decrypt of a
// tampered, cut or malformed text, wrong keys, or missing keys.
package com.qn.nw;

import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.security.SecureRandom;
import java.util.Arrays;
import java.util.Base64;
import javax.crypto.Cipher;
import javax.crypto.Mac;
import javax.crypto.spec.GCMParameterSpec;
import javax.crypto.spec.SecretKeySpec;

final class CredentialCipher {
    static final int NONCE_BYTES = 12;
    static final int TAG_BYTES = 16;
    private static final byte[] INFO = "gridora credential cipher v1".getBytes(StandardCharsets.US_ASCII);
    private static final SecureRandom RANDOM = new SecureRandom();

    private CredentialCipher() {}

    static String encrypt(String text, String key1, String key2) {
        byte[] nonce = new byte[NONCE_BYTES];
        RANDOM.nextBytes(nonce);
        return encrypt(text, key1, key2, nonce);
    }

    /** With a given nonce: only for the shared test vectors; never reuse a nonce. */
    static String encrypt(String text, String key1, String key2, byte[] nonce) {
        if (text == null || !usable(key1, key2) || nonce == null || nonce.length != NONCE_BYTES) return "";
        byte[] key = null;
        try {
            key = deriveKey(key1, key2);
            Cipher cipher = Cipher.getInstance("AES/GCM/NoPadding");
            cipher.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(key, "AES"), new GCMParameterSpec(TAG_BYTES * 8, nonce));
            byte[] sealed = cipher.doFinal(text.getBytes(StandardCharsets.UTF_8));
            byte[] out = new byte[NONCE_BYTES + sealed.length];
            System.arraycopy(nonce, 0, out, 0, NONCE_BYTES);
            System.arraycopy(sealed, 0, out, NONCE_BYTES, sealed.length);
            return Base64.getEncoder().encodeToString(out);
        } catch (GeneralSecurityException | RuntimeException e) {
            HostLog.info("Encrypt failed: " + e.getClass().getSimpleName());
            return "";
        } finally {
            if (key != null) Arrays.fill(key, (byte) 0);
        }
    }

    static String decrypt(String text, String key1, String key2) {
        if (text == null || !usable(key1, key2)) return "";
        byte[] key = null;
        try {
            byte[] in = Base64.getDecoder().decode(text);
            if (in.length < NONCE_BYTES + TAG_BYTES) return "";
            key = deriveKey(key1, key2);
            Cipher cipher = Cipher.getInstance("AES/GCM/NoPadding");
            cipher.init(Cipher.DECRYPT_MODE, new SecretKeySpec(key, "AES"),
                        new GCMParameterSpec(TAG_BYTES * 8, in, 0, NONCE_BYTES));
            byte[] plain = cipher.doFinal(in, NONCE_BYTES, in.length - NONCE_BYTES);
            return new String(plain, StandardCharsets.UTF_8);
        } catch (GeneralSecurityException | RuntimeException e) {
            return "";  // tampered or malformed: no detail, it would help a forger
        } finally {
            if (key != null) Arrays.fill(key, (byte) 0);
        }
    }

    private static boolean usable(String key1, String key2) {
        return key1 != null && key2 != null && !key1.isEmpty() && !key2.isEmpty();
    }

    /** HKDF-SHA256 (RFC 5869) with one output block. */
    static byte[] deriveKey(String key1, String key2) throws GeneralSecurityException {
        Mac extract = Mac.getInstance("HmacSHA256");
        extract.init(new SecretKeySpec(key2.getBytes(StandardCharsets.UTF_8), "HmacSHA256"));
        byte[] prk = extract.doFinal(key1.getBytes(StandardCharsets.UTF_8));
        try {
            Mac expand = Mac.getInstance("HmacSHA256");
            expand.init(new SecretKeySpec(prk, "HmacSHA256"));
            expand.update(INFO);
            expand.update((byte) 1);
            return expand.doFinal();
        } finally {
            Arrays.fill(prk, (byte) 0);
        }
    }
}
