#pragma once
// HTTP and HTTPS requests over libcurl, without blocking the frame: transfers
// move on once per frame on the main thread (the world's HttpPollSystem polls
// every client with work) and completion callbacks run there too.
//
// TLS certificates and host names are always verified. Time-outs and the
// largest reply body accepted come from the client's options; a reply past the
// cap is cut off and reported as a failure. Log lines name the method and the
// address without its query; tokens and bodies are never logged. Send and Poll
// belong to the main thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sdk {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";  // "GET", "POST", "DELETE", "PUT", ...
  std::string url;             // http:// or https://
  HttpFields headers;          // extra headers, name and value
  std::string body;            // sent as is, with contentType
  std::string contentType;     // the "Content-Type" of body (none when empty)
  bool multipart = false;      // send `form` as a multipart form instead of body
  HttpFields form;             // one text part per entry, named by its key
  std::string bearer;          // "Authorization: Bearer <bearer>" unless empty
  long connectTimeoutMs = 0;   // 0: the client's option
  long timeoutMs = 0;          // 0: the client's option
  size_t maxReplyBytes = 0;    // 0: the client's option
};

struct HttpResponse {
  long status = 0;     // the HTTP status, 0 when no answer came
  std::string body;    // the reply body (empty after a failure)
  std::string error;   // why the transfer failed; empty when an answer came
  bool failed() const { return !error.empty(); }
  bool success() const { return !failed() && status >= 200 && status <= 299; }
};

class HttpClient {
 public:
  struct Options {
    long connectTimeoutMs = 10000;
    long timeoutMs = 30000;
    size_t maxReplyBytes = 1 << 20;
  };
  using Callback = std::function<void(const HttpResponse&)>;

  HttpClient();
  explicit HttpClient(Options options);
  ~HttpClient();  // drops unfinished transfers without calling back
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a request; done runs on the main thread from a later poll, also for
  // a request refused at once (bad address, a line break in a header).
  void Send(HttpRequest request, Callback done);
  // Moves the transfers on and runs the callbacks of those that ended. The
  // current world polls every client with work once per frame; tools without a
  // world call it themselves.
  void Poll();
  size_t pending() const;
  const Options& options() const;

  // The address as it may be logged: scheme, host, port and path, no query.
  static std::string LoggableUrl(const std::string& url);

 private:
  std::shared_ptr<struct HttpClientCore> core_;
};

}  // namespace sdk
