// Outgoing mail as files in a spool folder, one RFC 5322 message each, for a
// mail transfer agent (or a person) to pick up. Written to a temporary name
// and renamed, so a reader never sees half a mail.
#pragma once

#include <string>

namespace service {

struct Mail {
    std::string from, to, subject, body;
};

// False when the folder cannot be written. Header fields must not hold line breaks.
bool spoolMail(const std::string& folder, const Mail& mail, long long unixSeconds);

}  // namespace service
