// Test access to the host's package-private cipher: encryption with a given
// nonce, for the vectors shared with the service's C++ side. The text comes
// as Base64 of its UTF-8 bytes, so no JNI text conversion stands between the
// vector file and the cipher.
//
// Regenerating a vector (prints its expected text):
//   java -cp gridora-host.jar:gridora-host-probe.jar com.qn.nw.CipherProbe TEXT KEY1 KEY2 NONCE_BASE64
package com.qn.nw;

import java.nio.charset.StandardCharsets;
import java.util.Base64;

public final class CipherProbe {
    private CipherProbe() {}

    public static String encryptWithNonce(String textBase64, String key1, String key2, String nonceBase64) {
        String text = new String(Base64.getDecoder().decode(textBase64), StandardCharsets.UTF_8);
        return CredentialCipher.encrypt(text, key1, key2, Base64.getDecoder().decode(nonceBase64));
    }

    public static void main(String[] args) {
        if (args.length != 4) {
            System.err.println("usage: CipherProbe TEXT KEY1 KEY2 NONCE_BASE64");
            System.exit(2);
        }
        System.out.println(CredentialCipher.encrypt(args[0], args[1], args[2], Base64.getDecoder().decode(args[3])));
    }
}
