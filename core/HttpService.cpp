/*
 * Turns each GET, DELETE and POST form into one sdk::HttpRequest and passes it to
 * SendRequestMessageAsync, which adds the bearer, sends it through the shared client and sorts the
 * reply into one of two callbacks. At most one callback runs per request, and either may be left
 * empty.
 */
#include "core/HttpService.h"

#include "engine/Settings.h"

namespace {
sdk::HttpClient::Options OptionsFromSettings() {
  sdk::HttpClient::Options o;
  // The client's own defaults serve as fallbacks, so a missing setting changes nothing.
  o.connectTimeoutMs = engine::Settings::GetInt("http.connectTimeoutMs", static_cast<int>(o.connectTimeoutMs));
  o.timeoutMs = engine::Settings::GetInt("http.timeoutMs", static_cast<int>(o.timeoutMs));
  int cap = engine::Settings::GetInt("http.maxReplyBytes", static_cast<int>(o.maxReplyBytes));
  // A cap of zero or less is ignored and the default stays; a negative number cast to size_t would
  // become a huge limit.
  if (cap > 0) o.maxReplyBytes = static_cast<size_t>(cap);
  return o;
}
}  // namespace

// Settings are read once, here; a later change does not reach the existing client.
HttpService::HttpService() : _client(std::make_shared<sdk::HttpClient>(OptionsFromSettings())) {}

void HttpService::GetAsync(const std::string& uri, const std::string& bearer, Result done, Failure failed) {
  sdk::HttpRequest r;
  r.method = "GET";
  r.url = uri;
  SendRequestMessageAsync(std::move(r), bearer, std::move(done), std::move(failed));
}

void HttpService::DeleteAsync(const std::string& uri, const std::string& bearer, Result done, Failure failed) {
  sdk::HttpRequest r;
  r.method = "DELETE";
  r.url = uri;
  SendRequestMessageAsync(std::move(r), bearer, std::move(done), std::move(failed));
}

void HttpService::PostAsync(const std::string& uri, const std::string& data, const std::string& contentType,
                            const std::string& bearer, Result done, Failure failed) {
  // Text goes out through the ready-made body form: "text/plain" becomes "text/plain;
  // charset=utf-8", while an empty type stays empty rather than turning into a bare charset.
  PostAsync(uri, HttpContent{data, contentType.empty() ? "" : contentType + "; charset=utf-8"}, bearer,
            std::move(done), std::move(failed));
}

void HttpService::PostAsync(const std::string& uri, const std::map<std::string, std::string>& formData,
                            const std::string& bearer, Result done, Failure failed) {
  sdk::HttpRequest r;
  r.method = "POST";
  r.url = uri;
  r.multipart = true;
  // A map iterates in key order, so the parts are sent sorted by name, not in the order they were
  // added.
  r.form.assign(formData.begin(), formData.end());
  SendRequestMessageAsync(std::move(r), bearer, std::move(done), std::move(failed));
}

void HttpService::PostAsync(const std::string& uri, HttpContent content, const std::string& bearer, Result done,
                            Failure failed) {
  sdk::HttpRequest r;
  r.method = "POST";
  r.url = uri;
  r.body = std::move(content.body);
  r.contentType = std::move(content.contentType);
  SendRequestMessageAsync(std::move(r), bearer, std::move(done), std::move(failed));
}

void HttpService::SendRequestMessageAsync(sdk::HttpRequest request, const std::string& bearer, Result done,
                                          Failure failed) {
  request.bearer = bearer;
  // The callbacks are moved into the handler because the reply comes after this call has returned.
  _client->Send(std::move(request), [done = std::move(done), failed = std::move(failed)](const sdk::HttpResponse& r) {
    // Tested before the status, since a transport failure has no usable reply.
    if (r.failed()) {
      // The client has logged the failure already.
      if (failed) {
        failed(r.error);
      } else if (done) {
        // Without a failure handler the caller still gets an answer, but can't tell this case from
        // a bad status.
        done(std::nullopt);
      }
      return;
    }
    if (!done) return;
    if (r.success()) {
      // An empty body on success is still a value: a 204 gives an empty string, a 404 gives
      // nothing and its body is dropped.
      done(r.body);
    } else {
      done(std::nullopt);
    }
  });
}
