/*
 * Sends HTTP requests through a libcurl multi handle without blocking and delivers each result by
 * callback. Send moves the request into a Transfer, and HttpClientCore::Start checks and
 * configures it, placing it in running, or in finished when it fails. PollCore lets Collect
 * advance the transfers, then empties finished and runs the callbacks. HttpPollSystem does this
 * every frame for cores it holds weakly; without a world the owner must call Poll. A client
 * dropped with requests pending does not call their callbacks.
 */
#include "sdk/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/Log.h"
#include "engine/World.h"

namespace sdk {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A line break would end a header line early, and a NUL would cut the text where it is passed on
// as a C string.
bool HasLineBreak(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only s is lowered, so prefix must be given in lower case. The cast avoids the undefined
    // behaviour of tolower on a negative char.
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

// curl keeps raw pointers to this object, its error buffer and its request body, so it lives on
// the heap and only the owning unique_ptr moves.
struct Transfer {
  HttpRequest request;
  HttpClient::Callback done;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  std::string reply;
  size_t cap = 0;
  bool cutOff = false;
  char errorText[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    // The easy handle goes first because it still refers to the form and the header list.
    if (easy) curl_easy_cleanup(easy);
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
  }
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // A reply of exactly cap bytes passes: with cap 10 and 8 held, 2 more are taken and 3 more stop
  // it. Returning less than n makes curl fail with a general write error, so cutOff records the
  // true reason.
  if (t->reply.size() + n > t->cap) {
    t->cutOff = true;
    return 0;  // stops the transfer
  }
  t->reply.append(data, n);
  return n;
}

// Takes the query (which may hold a key) out of a text meant for the log.
std::string Scrub(std::string text, const std::string& url) {
  size_t q = url.find('?');
  if (q == std::string::npos) return text;
  std::string query = url.substr(q);
  for (size_t at; (at = text.find(query)) != std::string::npos;) text.replace(at, query.size(), "?...");
  return text;
}

}  // namespace

struct HttpClientCore {
  HttpClient::Options options;
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> running;
  std::vector<std::pair<std::unique_ptr<Transfer>, HttpResponse>> finished;
  bool polling = false;

  ~HttpClientCore() {
    // Each easy handle must leave the multi handle before it is cleaned up, and the multi handle
    // goes last.
    for (auto& t : running) curl_multi_remove_handle(multi, t->easy);
    running.clear();
    if (multi) curl_multi_cleanup(multi);
  }

  // Queues the failure instead of calling back, so Send never runs a callback itself, even for a
  // request refused at once.
  void Fail(std::unique_ptr<Transfer> t, std::string why) {
    engine::Log::Error("HTTP " + t->request.method + " " + HttpClient::LoggableUrl(t->request.url) + " failed: " + why);
    HttpResponse r;
    r.error = std::move(why);
    finished.emplace_back(std::move(t), std::move(r));
  }

  void Start(std::unique_ptr<Transfer> t);
  void Collect();
};

void PollCore(const std::shared_ptr<HttpClientCore>& core);

// Polls every client that has work, once per frame, on the main thread.
class HttpPollSystem : public engine::EngineSystem {
 public:
  void Update() override {
    std::erase_if(cores_, [](auto& w) { return w.expired(); });
    // A callback may Send from another client, and Watch would then grow cores_ during the loop,
    // so the loop runs over a copy. The locked pointer keeps a core alive if its client is dropped
    // in a callback.
    auto cores = cores_;
    for (auto& weak : cores) {
      if (auto core = weak.lock()) {
        PollCore(core);
      }
    }
  }
  void Watch(const std::shared_ptr<HttpClientCore>& core) {
    for (auto& w : cores_) {
      if (w.lock() == core) return;
    }
    cores_.push_back(core);
  }

 private:
  std::vector<std::weak_ptr<HttpClientCore>> cores_;
};

void HttpClientCore::Start(std::unique_ptr<Transfer> t) {
  HttpRequest& rq = t->request;
  const bool https = StartsWithNoCase(rq.url, "https://");
  if (!https && !StartsWithNoCase(rq.url, "http://")) return Fail(std::move(t), "the address is not http or https");
  if (HasLineBreak(rq.url)) return Fail(std::move(t), "the address holds a line break");
  if (HasLineBreak(rq.bearer)) return Fail(std::move(t), "the bearer token holds a line break");
  if (HasLineBreak(rq.contentType) || HasLineBreak(rq.method) || rq.method.empty())
    return Fail(std::move(t), "the method or content type is not valid");
  for (auto& [name, value] : rq.headers) {
    if (HasLineBreak(name) || HasLineBreak(value) || name.empty() || name.find(':') != std::string::npos)
      return Fail(std::move(t), "a header is not valid");
  }

  t->easy = curl_easy_init();
  if (!t->easy) return Fail(std::move(t), "no transfer could be created");
  CURL* e = t->easy;
  t->cap = rq.maxReplyBytes ? rq.maxReplyBytes : options.maxReplyBytes;
  curl_easy_setopt(e, CURLOPT_URL, rq.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  // An https request never follows a redirect to plain http.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, rq.connectTimeoutMs > 0 ? rq.connectTimeoutMs : options.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, rq.timeoutMs > 0 ? rq.timeoutMs : options.timeoutMs);
  // Refuses a reply whose announced size is above the cap; OnData counts the received bytes, which
  // covers replies with no announced size.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());

  for (auto& [name, value] : rq.headers) t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
  if (!rq.bearer.empty()) t->headers = curl_slist_append(t->headers, ("Authorization: Bearer " + rq.bearer).c_str());
  // A header with no value tells curl to leave out the Expect: 100-continue it may add to larger
  // uploads.
  t->headers = curl_slist_append(t->headers, "Expect:");

  if (rq.multipart) {
    t->mime = curl_mime_init(e);
    for (auto& [name, value] : rq.form) {
      curl_mimepart* part = curl_mime_addpart(t->mime);
      curl_mime_name(part, name.c_str());
      curl_mime_data(part, value.data(), value.size());
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, t->mime);
    if (rq.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, rq.method.c_str());
  } else if (rq.method == "GET" && rq.body.empty()) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (rq.method == "POST" || !rq.body.empty()) {
    if (!rq.contentType.empty()) t->headers = curl_slist_append(t->headers, ("Content-Type: " + rq.contentType).c_str());
    // An explicit size lets the body hold NUL bytes. curl does not copy the data, so it must stay
    // in the Transfer until the end.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(rq.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, rq.body.data());
    // POSTFIELDS makes the request a POST, so a PUT or a GET with a body needs its own method name
    // put back.
    if (rq.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, rq.method.c_str());
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, rq.method.c_str());
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

  if (curl_multi_add_handle(multi, e) != CURLM_OK) return Fail(std::move(t), "the transfer could not start");
  running.push_back(std::move(t));
}

void HttpClientCore::Collect() {
  int stillRunning = 0;
  curl_multi_perform(multi, &stillRunning);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* e = msg->easy_handle;
    // Copied out now: msg is no longer valid once its handle is removed.
    CURLcode code = msg->data.result;
    curl_multi_remove_handle(multi, e);
    auto it = std::find_if(running.begin(), running.end(), [e](auto& t) { return t->easy == e; });
    if (it == running.end()) continue;
    std::unique_ptr<Transfer> t = std::move(*it);
    running.erase(it);

    // Checked before the general error, because a reply stopped by OnData arrives here as a plain
    // write error.
    if (t->cutOff || code == CURLE_FILESIZE_EXCEEDED) {
      engine::Log::Warning("HTTP " + t->request.method + " " + HttpClient::LoggableUrl(t->request.url) +
                           ": reply cut off, larger than " + std::to_string(t->cap) + " bytes");
      Fail(std::move(t), "the reply is larger than " + std::to_string(t->cap) + " bytes");
      continue;
    }
    if (code != CURLE_OK) {
      std::string why = t->errorText[0] ? std::string(t->errorText) : std::string(curl_easy_strerror(code));
      why = Scrub(why, t->request.url);
      Fail(std::move(t), why);
      continue;
    }
    HttpResponse r;
    // An HTTP error status such as 404 is no curl failure; it arrives as a normal response with
    // its status and body.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.status);
    r.body = std::move(t->reply);
    finished.emplace_back(std::move(t), std::move(r));
  }
}

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : core_(std::make_shared<HttpClientCore>()) {
  GlobalInit();
  core_->options = options;
  core_->multi = curl_multi_init();
}

HttpClient::~HttpClient() = default;

void HttpClient::Send(HttpRequest request, Callback done) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  core_->Start(std::move(t));
  if (auto* w = engine::World::Current()) w->System<HttpPollSystem>().Watch(core_);
}

void HttpClient::Poll() { PollCore(core_); }

void PollCore(const std::shared_ptr<HttpClientCore>& core) {
  if (core->polling) return;
  core->polling = true;
  if (!core->running.empty()) core->Collect();
  // Taken into a local list so that the loop below no longer touches the core, which a callback
  // may destroy. The clear() makes sure the moved-from vector is empty, and polling is reset
  // before the callbacks so that one may poll again.
  auto done = std::move(core->finished);
  core->finished.clear();
  core->polling = false;
  // The transfers are released before their callbacks run: a callback may start
  // new requests or drop the client.
  for (auto& [transfer, response] : done) {
    auto callback = std::move(transfer->done);
    transfer.reset();
    if (!callback) continue;
    try {
      callback(response);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("HTTP completion failed: ") + e.what());
    }
  }
}

// Includes requests that already failed or finished but that PollCore has not yet taken for
// delivery.
size_t HttpClient::pending() const { return core_->running.size() + core_->finished.size(); }

const HttpClient::Options& HttpClient::options() const { return core_->options; }

std::string HttpClient::LoggableUrl(const std::string& url) {
  std::string out = url.substr(0, url.find_first_of("?#"));
  // No user name or password either.
  size_t scheme = out.find("://");
  size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  size_t pathStart = out.find('/', hostStart);
  // Searching back from the path start finds the last @ of the host part and leaves one in the
  // path alone: "u:p@h/a@b?k=1" loses its query, then 4 characters from position 0, and gives
  // "h/a@b".
  size_t at = out.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
  if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
  return out;
}

}  // namespace sdk
