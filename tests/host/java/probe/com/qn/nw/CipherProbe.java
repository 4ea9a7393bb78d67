// Test access to the host's package-private cipher: encryption with a given
// nonce, for the vectors shared with the service's C++ side.
//
// Regenerating a vector (prints its expected text):
//   java -cp gridora-host.jar:gridora-host-probe.jar com.qn.nw.CipherProbe TEXT KEY1 KEY2 NONCE_BASE64
package com.qn.nw;

import java.util.Base64;

public final class CipherProbe {
    private CipherProbe() {}

    public static String encryptWithNonce(String text, String key1, String key2, String nonceBase64) {
        return CredentialCipher.encrypt(text, key1, key2, Base64.getDecoder().decode(nonceBase64));
    }

    public static void main(String[] args) {
        if (args.length != 4) {
            System.err.println("usage: CipherProbe TEXT KEY1 KEY2 NONCE_BASE64");
            System.exit(2);
        }
        System.out.println(encryptWithNonce(args[0], args[1], args[2], args[3]));
    }
}
