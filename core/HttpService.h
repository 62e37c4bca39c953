#pragma once
// Wraps the one HTTP client of the run. Every request answers later, on the main
// thread: `done` gets the reply body on a success status (200 to 299) and
// nothing on any other status. A transport failure (no connection, time-out, a
// reply past the size cap) goes to `failed` with the reason when it is given,
// otherwise to `done` with nothing; it is logged either way, without the query,
// tokens or bodies.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/Services.h"
#include "sdk/HttpClient.h"

// A ready-made request body.
struct HttpContent {
  std::string body;
  std::string contentType;
};

class HttpService : public IService {
 public:
  using Result = std::function<void(std::optional<std::string>)>;
  using Failure = std::function<void(const std::string& error)>;

  // Time-outs and the reply cap come from the settings "http.connectTimeoutMs",
  // "http.timeoutMs" and "http.maxReplyBytes".
  HttpService();

  void GetAsync(const std::string& uri, const std::string& bearer, Result done, Failure failed = {});
  void DeleteAsync(const std::string& uri, const std::string& bearer, Result done, Failure failed = {});
  // The text data, UTF-8, with the media type contentType.
  void PostAsync(const std::string& uri, const std::string& data, const std::string& contentType,
                 const std::string& bearer, Result done, Failure failed = {});
  // A multipart form, one text part per entry, named by its key.
  void PostAsync(const std::string& uri, const std::map<std::string, std::string>& formData, const std::string& bearer,
                 Result done, Failure failed = {});
  void PostAsync(const std::string& uri, HttpContent content, const std::string& bearer, Result done,
                 Failure failed = {});
  // The step every request ends in: adds "Authorization: Bearer <bearer>" unless
  // bearer is empty, sends, and answers as described above.
  void SendRequestMessageAsync(sdk::HttpRequest request, const std::string& bearer, Result done, Failure failed = {});

  std::shared_ptr<sdk::HttpClient> _client;
};
