// Hides account ids and credentials in texts that go to the debug log (whole
// service answers, response envelopes). The values of the members "pid", "uid",
// "pass" and "email" become "***", also inside JSON carried as a string value
// (the envelope's "data"), and also in text that is not valid JSON (a cut or
// damaged answer). Everything else is kept as it was.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string maskSecrets(std::string_view text);

}  // namespace host
