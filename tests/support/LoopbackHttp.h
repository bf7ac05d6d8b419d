#pragma once
// HTTP requests from a test to a server it started on a loopback port (Prometheus, InfluxDB).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct HttpAnswer {
    int status = 0;       // 0: no answer at all (error says why)
    std::string body;
    std::string error;
};

// Query parameters, URL-encoded here.
using QueryParameters = std::vector<std::pair<std::string, std::string>>;

HttpAnswer HttpGet(uint16_t port, const std::string& path, const QueryParameters& query = {});
HttpAnswer HttpPost(uint16_t port, const std::string& path, const QueryParameters& query, const std::string& body,
                    const std::string& contentType);
