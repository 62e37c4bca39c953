/*
 * Finds the player's country over HTTP and turns it into CanShowPrimary, the flag that selects the
 * ad network. Init starts the request and runs a consent pass at once on the default flag; the end
 * of the current request, good or bad, leads to Finish, which runs a second pass with the settled
 * flag. Failures are caught here and fall back to the primary network.
 */
#include "ads/IPInfo.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "ads/ConsentManager.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "sdk/HttpClient.h"

namespace {
// Expects the address without its scheme. The name must be followed by the end, a colon or a
// slash: "localhost:8080" matches, "localhostx" does not.
bool IsLoopback(std::string_view hostAndPath) {
  for (std::string_view h : {"127.0.0.1", "localhost", "[::1]"}) {
    if (hostAndPath.substr(0, h.size()) == h &&
        (hostAndPath.size() == h.size() || hostAndPath[h.size()] == ':' || hostAndPath[h.size()] == '/'))
      return true;
  }
  return false;
}

// Keeps LookupUrl from putting a double slash before "/json"; a host of slashes alone ends up
// empty and counts as not set.
void StripTrailingSlashes(std::string& s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
}
}  // namespace

std::string IPInfo::LookupUrl(const std::string& host) {
  std::string base = host;
  StripTrailingSlashes(base);
  if (base.empty()) return {};
  if (base.rfind("https://", 0) == 0) {
    // as it stands
  } else if (base.rfind("http://", 0) == 0) {
    // 7 is the length of the http prefix. What follows it decides whether plain http may stay;
    // otherwise the https prefix takes its place.
    if (!IsLoopback(std::string_view(base).substr(7))) base = "https://" + base.substr(7);
  } else {
    base = "https://" + base;
  }
  return base + "/json";
}

IPInfo::IPResponse IPInfo::ParseResponse(const std::string& body) {
  nlohmann::json j = nlohmann::json::parse(body);  // throws on a reply that is no JSON
  if (!j.is_object()) throw std::runtime_error("the reply is not a JSON object");
  IPResponse r;
  auto it = j.find("country_code");
  // A missing or null member is no error: the code stays empty, which later selects the primary
  // network.
  if (it == j.end() || it->is_null()) return r;
  if (!it->is_string()) throw std::runtime_error("country_code is not a text");
  r.country_code = it->get<std::string>();
  return r;
}

void IPInfo::Init() {
  FetchRegionAsync();
  ConsentManager::Init();
}

void IPInfo::FetchRegionAsync() {
  std::string url = LookupUrl(engine::Settings::GetString("regionLookup.host"));
  if (url.empty()) {
    engine::Log::Warning("IPInfo lookup failed: no lookup host is set (regionLookup.host)");
    CanShowPrimary = true;
    // Ends on a later frame, as a request would.
    engine::MainThread::Post([] { Finish(); });
    return;
  }
  sdk::HttpClient::Options options;
  options.connectTimeoutMs = engine::Settings::GetInt("http.connectTimeoutMs", 10000);
  options.timeoutMs = engine::Settings::GetInt("http.timeoutMs", 30000);
  options.maxReplyBytes = static_cast<size_t>(engine::Settings::GetInt("http.maxReplyBytes", 1 << 20));
  auto client = std::make_shared<sdk::HttpClient>(options);
  // request_ keeps the client alive after this function returns. The callback gets a weak handle,
  // since a strong one could keep the client alive through its own callback.
  request_ = client;
  sdk::HttpRequest request;
  request.method = "GET";
  request.url = url;
  std::weak_ptr<sdk::HttpClient> weak = client;
  client->Send(std::move(request), [weak](const sdk::HttpResponse& response) {
    auto self = weak.lock();
    if (!self || self != request_) return;  // a lookup of an earlier launch (tests)
    // ParseResponse throws on a malformed reply; caught here, such a reply still reaches Finish.
    try {
      if (response.failed()) {
        engine::Log::Warning("IPInfo lookup failed: " + response.error);
        CanShowPrimary = true;
      } else if (response.status < 200 || response.status > 299) {
        engine::Log::Warning(engine::Cat("IPInfo lookup failed: HTTP ", static_cast<int>(response.status)));
        CanShowPrimary = true;
      } else {
        IPResponse r = ParseResponse(response.body);
        CountryCode = r.country_code;
        // Only an exact "RU" gives false; "US", "ru" and an absent code all give true.
        CanShowPrimary = !(CountryCode && *CountryCode == "RU");
      }
    } catch (const std::exception& e) {
      engine::Log::Warning(std::string("IPInfo exception: ") + e.what());
      CanShowPrimary = true;
    }
    // The request is released once its callback has returned.
    engine::MainThread::Post([self] {
      // By the time this runs a newer lookup may hold the slot, and that one must stay.
      if (request_ == self) request_.reset();
    });
    Finish();
  });
}

void IPInfo::Finish() {
  engine::Log::Info(engine::Cat("IPInfo: country code ", CountryCode ? *CountryCode : std::string("null"),
                                ", CanShowPrimary ", CanShowPrimary));
  ConsentManager::Init();
}

bool IPInfo::lookupRunning() { return request_ != nullptr && request_->pending() > 0; }

void IPInfo::Reset() {
  CanShowPrimary = true;
  CountryCode = std::string("US");
  // A late reply then fails the comparison with request_ in its callback and changes nothing.
  request_.reset();
}
