/*
 * Runs the /metrics endpoint on a BoundedHttpServer in a thread of its own and gives each scrape a
 * copy of the last published text. Start opens the socket, hands it over, routes and serves; Stop
 * undoes this. Publish and Snapshot share exposition_ under mutex_.
 */
#include "outputs/MetricsServer.h"

#include "outputs/BoundedHttpServer.h"

namespace {
// Connections waiting for a worker; more are refused by the system until one is taken.
constexpr int Backlog = 16;
constexpr const char* AllowedMethods = "GET, HEAD";
} // namespace

MetricsServer::MetricsServer(MetricsServerSettings settings) : settings_(std::move(settings)) {}

MetricsServer::~MetricsServer()
{
    Stop();
}

ListenError MetricsServer::Start()
{
    // A second Start while serving does nothing and reports success.
    if (http_)
        return {};
    ListenSocket listening = OpenListenSocket(settings_.address, Backlog);
    if (!listening.fd.Valid())
        return listening.error;
    auto http = std::make_unique<BoundedHttpServer>(settings_.limits);
    if (const int e = http->Listen(std::move(listening.fd)); e != 0)
        return ListenFailure(settings_.address, e);
    http_ = std::move(http);
    port_ = listening.port;
    Route();
    serving_ = std::thread([server = http_.get()] { server->Serve(); });
    return {};
}

void MetricsServer::Route()
{
    http_->Get(Path, [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(Snapshot(), ContentType);
    });
    // Before the library routes by method, which would answer 404 for a method without a handler.
    http_->set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        // Other paths, and GET or HEAD on /metrics, go on to normal routing; only other methods on
        // /metrics get 405 here.
        if (request.path != Path || request.method == "GET" || request.method == "HEAD")
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 405;
        response.set_header("Allow", AllowedMethods);
        return httplib::Server::HandlerResponse::Handled;
    });
}

void MetricsServer::Stop()
{
    if (!http_)
        return;
    // The server is stopped first so that Serve returns and join can end, and it is freed only
    // after the thread has ended.
    http_->Stop();
    serving_.join();
    http_.reset();
    port_ = 0;
}

void MetricsServer::Publish(std::string exposition)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    exposition_.swap(exposition);
}

std::string MetricsServer::Snapshot() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return exposition_;
}
