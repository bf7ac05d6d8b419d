#include "tests/support/LoopbackHttp.h"

#include <httplib.h>

namespace {
constexpr const char* Loopback = "127.0.0.1";
constexpr std::chrono::seconds ConnectWithin{2};
// A query over a few samples takes milliseconds; this only bounds a server that hangs.
constexpr std::chrono::seconds AnswerWithin{10};

httplib::Client ClientFor(uint16_t port)
{
    httplib::Client client(Loopback, port);
    client.set_connection_timeout(ConnectWithin);
    client.set_read_timeout(AnswerWithin);
    client.set_write_timeout(AnswerWithin);
    return client;
}

std::string WithQuery(const std::string& path, const QueryParameters& query)
{
    // httplib URL-encodes the parameters and appends them to the path, e.g. {"query", "up"} on
    // "/api/v1/query" gives "/api/v1/query?query=up".
    return httplib::append_query_params(path, httplib::Params(query.begin(), query.end()));
}

HttpAnswer AnswerOf(const httplib::Result& result)
{
    // No response at all, from a refused connection or a time-out, gives status 0 with httplib's
    // error text; any HTTP status, error statuses included, comes back as it is.
    if (!result)
        return HttpAnswer{0, {}, httplib::to_string(result.error())};
    return HttpAnswer{result->status, result->body, {}};
}
} // namespace

HttpAnswer HttpGet(uint16_t port, const std::string& path, const QueryParameters& query)
{
    httplib::Client client = ClientFor(port);
    return AnswerOf(client.Get(WithQuery(path, query)));
}

HttpAnswer HttpPost(uint16_t port, const std::string& path, const QueryParameters& query, const std::string& body,
                    const std::string& contentType)
{
    httplib::Client client = ClientFor(port);
    return AnswerOf(client.Post(WithQuery(path, query), body, contentType));
}
