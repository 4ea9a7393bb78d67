// Outgoing mail. By default each mail becomes a file in a spool folder, one
// RFC 5322 message, for a mail transfer agent (or a person) to pick up; written
// to a temporary name and renamed, so a reader never sees half a mail. With
// an SMTP relay set (smtp://host:port, plain SMTP to a trusted local relay),
// mail goes there, and to the folder when the relay fails.
#pragma once

#include <string>

namespace service {

struct Mail {
    std::string from, to, subject, body;
};

// False when the folder cannot be written. Header fields must not hold line breaks.
bool spoolMail(const std::string& folder, const Mail& mail, long long unixSeconds);

// One message to an SMTP relay; false on any refusal or a time-out (5 s a step).
bool relayMail(const std::string& smtpUrl, const Mail& mail, long long unixSeconds);

// The relay when one is set, else (or when it fails) the folder.
bool sendMail(const std::string& smtpUrl, const std::string& folder, const Mail& mail, long long unixSeconds);

}  // namespace service
