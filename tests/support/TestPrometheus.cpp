/*
 * Runs a throwaway Prometheus for one test and reads answers from its query API. Start writes a
 * configuration that scrapes the one target every ScrapeInterval, then launches the binary and
 * treats it as ready once /-/ready answers 200. Value and SeriesCount parse the JSON that Query
 * returns and give nothing for an answer of any other shape. WaitForValue and WaitForSeries poll
 * those two through WaitForQuery until they match or the time runs out.
 */
#include "tests/support/TestPrometheus.h"

#include "tests/support/LoopbackHttp.h"
#include "tests/support/WaitUntil.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace {
constexpr const char* PrometheusBinary = "/usr/bin/prometheus";
// A look is a query that Prometheus answers: a few a scrape interval are enough.
constexpr std::chrono::milliseconds LookEvery{50};
} // namespace

TestPrometheus::TestPrometheus(std::string target)
    : target_(std::move(target)), reservation_(ReserveLoopbackPort(port_)), server_(directory_ / "prometheus.log")
{
}

bool TestPrometheus::WriteConfig() const
{
    // With ScrapeInterval at 500 this is "500ms". It is used for the timeout too, since Prometheus
    // rejects a scrape timeout longer than the interval.
    const std::string interval = std::to_string(ScrapeInterval.count()) + "ms";
    std::ofstream config(directory_ / "prometheus.yml");
    config << "global:\n"
           << "  scrape_interval: " << interval << "\n"
           << "  scrape_timeout: " << interval << "\n"
           << "scrape_configs:\n"
           << "  - job_name: " << JobName << "\n"
           << "    static_configs:\n"
           << "      - targets: ['" << target_ << "']\n";
    return static_cast<bool>(config.flush());
}

bool TestPrometheus::Start()
{
    if (!reservation_.Valid() || !WriteConfig())
        return false;
    const std::string address = "127.0.0.1:" + std::to_string(port_);
    return server_.Start({PrometheusBinary, "--config.file=" + directory_ / "prometheus.yml",
                          "--storage.tsdb.path=" + directory_ / "data", "--web.listen-address=" + address},
                         ReadyCheck{port_, "/-/ready", 200});
}

std::string TestPrometheus::Query(const std::string& promql) const
{
    return HttpGet(port_, "/api/v1/query", {{"query", promql}}).body;
}

std::optional<std::string> TestPrometheus::Value(const std::string& promql) const
{
    // {"status":"success","data":{"resultType":"vector","result":[{"metric":{...},"value":[time,"230.1"]}]}}
    const nlohmann::json answer = nlohmann::json::parse(Query(promql), nullptr, false);
    if (answer.is_discarded() || answer.value("status", "") != "success")
        return std::nullopt;
    const nlohmann::json& series = answer["data"]["result"];
    // Zero series means nothing has been scraped yet. Two or more would make "the value"
    // ambiguous, so both cases give nothing.
    if (!series.is_array() || series.size() != 1)
        return std::nullopt;
    const nlohmann::json& value = series[0]["value"];
    if (!value.is_array() || value.size() != 2 || !value[1].is_string())
        return std::nullopt;
    return value[1].get<std::string>();
}

std::optional<std::size_t> TestPrometheus::SeriesCount(const std::string& promql) const
{
    const nlohmann::json answer = nlohmann::json::parse(Query(promql), nullptr, false);
    if (answer.is_discarded() || answer.value("status", "") != "success" || !answer["data"]["result"].is_array())
        return std::nullopt;
    return answer["data"]["result"].size();
}

template <typename Condition>
bool TestPrometheus::WaitForQuery(Condition holds, std::chrono::milliseconds within) const
{
    auto nextLook = std::chrono::steady_clock::now();
    // WaitUntil looks every millisecond, but only one look in each LookEvery runs the query. At a
    // 500 ms scrape interval that is about ten queries per scrape. nextLook advances by fixed
    // steps, so after a slow query the next one follows at once.
    return WaitUntil([&] {
        if (std::chrono::steady_clock::now() < nextLook)
            return false;
        nextLook += LookEvery;
        return holds();
    }, within);
}

bool TestPrometheus::WaitForValue(const std::string& promql, const std::string& expected,
                                  std::chrono::milliseconds within) const
{
    // A nullopt never equals `expected`, so an empty or unscrapable answer keeps the wait going.
    return WaitForQuery([&] { return Value(promql) == expected; }, within);
}

bool TestPrometheus::WaitForSeries(const std::string& promql, std::size_t count, std::chrono::milliseconds within) const
{
    return WaitForQuery([&] { return SeriesCount(promql) == count; }, within);
}
