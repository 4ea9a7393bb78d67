// Where the online screens' requests go: the host's HTTP exchange, or, when a
// sink is set (tests, tools), that sink instead. The answer still comes back
// only as the "httpresponse" notification.
#pragma once

#include <functional>
#include <string>

namespace online {

using RequestSink = std::function<void(const std::string& tag, const std::string& path, const std::string& body)>;
// An empty sink restores the host.
void setRequestSink(RequestSink sink);

}  // namespace online
