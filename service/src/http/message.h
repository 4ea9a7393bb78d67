// A request as the handlers see it and the answer they give: plain values,
// no Beast types, so handlers and tests stay free of the transport.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service::http {

struct Request {
    std::string method;
    std::string path;   // the target before '?', not decoded
    std::string query;  // after '?'
    std::string remote;  // the client's address
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When the whole request had been read: what a handler looks up must be
    // at least this fresh.
    std::chrono::steady_clock::time_point arrived;

    // The first header of that name (any letter case), "" when absent.
    std::string_view header(std::string_view name) const;
    // A query parameter, decoded; `fallback` when absent.
    std::string param(std::string_view name, std::string fallback = {}) const;
};

struct Response {
    int status = 200;
    std::string_view contentType = "application/json";  // a literal
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// application/x-www-form-urlencoded (and query strings): the first value of each name.
std::map<std::string, std::string> parseForm(std::string_view text);
// %XX and '+' decoded; a malformed escape stays as it is.
std::string urlDecode(std::string_view text);

}  // namespace service::http
