// The public pages on the service's HTTP server: GET / and GET /leaderboard
// (the top 100 of a period), GET and POST /reset (the form the reset mail
// links to). No authorisation header: these are for browsers. They read
// through the same rules as the game's requests, so a page shows exactly what
// "topscores" answers. GET /robots.txt keeps crawlers off the reset page.
#pragma once

#include "service/rules.h"

namespace service {

namespace http {
class HttpServer;
}

void addWebPages(http::HttpServer& server, Rules& rules);

}  // namespace service
