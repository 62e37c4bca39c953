/*
 * Sends requests from an HTTP client to a real server on this machine and checks what arrives,
 * what comes back and what is logged. The fixture adds its routes and starts the server; Run then
 * sends a request and steps the world, since replies reach the callback as frames are stepped.
 * Failures such as a time-out or an oversized reply are told apart from answers with an error
 * status. The log is checked as well, because tokens, query strings and bodies must stay out of
 * it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "sdk/HttpClient.h"
#include "tests/sdk/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

using sdk::HttpClient;
using sdk::HttpRequest;
using sdk::HttpResponse;

namespace {

HttpRequest Req(std::string url, std::string method = "GET") {
  HttpRequest r;
  r.url = std::move(url);
  r.method = std::move(method);
  return r;
}

class HttpClientTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    // Writes down what arrived as method|content type|body|authorization, so a plain GET reads
    // GET|||none. Multipart fields follow as |name=value.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      std::string text = req.method + "|" + req.get_header_value("Content-Type") + "|" + req.body + "|" +
                         (req.has_header("Authorization") ? req.get_header_value("Authorization") : "none");
      for (auto& [name, file] : req.files) text += "|" + name + "=" + file.content;
      res.set_content(text, "text/plain");
    };
    server.server.Get("/echo", echo);
    server.server.Post("/echo", echo);
    server.server.Delete("/echo", echo);
    server.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    server.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      // 5000 + 11 characters make 5011 bytes, over the cap of 1000 and under the cap of 6000 used
      // below.
      res.set_content(std::string(5000, 'x') + "SECRET-BODY", "text/plain");
    });
    server.server.Get("/big-stream", [](const httplib::Request&, httplib::Response& res) {
      // A chunked reply carries no total length up front, so the cap has to be kept by counting
      // bytes as they arrive; the five chunks add up to 5000.
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        std::string chunk(1000, 'y');
        for (int i = 0; i < 5; ++i) sink.write(chunk.data(), chunk.size());
        sink.done();
        return true;
      });
    });
    server.Start();
  }
  void TearDown() override {
    // Stopping also releases a request still held at /hold, such as the one the time-out test
    // leaves behind; without that the server could not finish.
    server.Stop();
    TestWorld::TearDown();
  }

  // Steps frames until the reply is in: a real socket is involved, so each poll
  // is followed by a tiny real wait; the loop is bounded.
  std::optional<HttpResponse> Run(HttpClient& client, HttpRequest request) {
    // Stays empty when no reply came within the loop, so callers check it before reading.
    std::optional<HttpResponse> out;
    client.Send(std::move(request), [&](const HttpResponse& r) { out = r; });
    // 4000 rounds with at least half a millisecond of sleep after each give a reply 2 seconds or
    // more to arrive.
    for (int i = 0; i < 4000 && !out; ++i) {
      world->Step(1.f / 60);
      if (!out) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return out;
  }

  testing_support::LocalHttpServer server;
  HttpClient client;
};

TEST_F(HttpClientTest, MethodsBodiesAndTheBearerHeaderReachTheServer) {
  struct Case {
    const char* name;
    HttpRequest request;
    std::string expected;
  };
  HttpRequest get = Req(server.Url("/echo"));
  HttpRequest withBearer = get;
  withBearer.bearer = "tok123";
  HttpRequest post = Req(server.Url("/echo"), "POST");
  post.body = "{\"a\":1}";
  post.contentType = "application/json";
  HttpRequest del = Req(server.Url("/echo"), "DELETE");
  del.bearer = "t";
  HttpRequest form = Req(server.Url("/echo"), "POST");
  form.multipart = true;
  form.form = {{"name", "Ann"}, {"age", "7"}};
  for (Case c : {Case{"get", get, "GET|||none"}, Case{"bearer", withBearer, "GET|||Bearer tok123"},
                 Case{"post", post, "POST|application/json|{\"a\":1}|none"}, Case{"delete", del, "DELETE|||Bearer t"}}) {
    SCOPED_TRACE(c.name);
    auto r = Run(client, c.request);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success()) << r->error;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, c.expected);
  }
  auto r = Run(client, form);
  ASSERT_TRUE(r && r->success());
  // The content type of a multipart body holds a boundary string that is not known beforehand, so
  // the fields are searched for instead of comparing the full text.
  EXPECT_NE(r->body.find("|age=7"), std::string::npos) << r->body;
  EXPECT_NE(r->body.find("|name=Ann"), std::string::npos) << r->body;
  EXPECT_FALSE(log->Contains("tok123"));
  EXPECT_EQ(client.pending(), 0u);
}

TEST_F(HttpClientTest, AnErrorStatusIsAnAnswerNotAFailure) {
  auto r = Run(client, Req(server.Url("/missing")));
  ASSERT_TRUE(r);
  // A 404 is neither failed nor a success, so a caller that tests just one of the two can misread
  // it.
  EXPECT_FALSE(r->failed());
  EXPECT_FALSE(r->success());
  EXPECT_EQ(r->status, 404);
}

TEST_F(HttpClientTest, ATimeOutFailsAndLogsNoQuery) {
  auto started = std::chrono::steady_clock::now();
  HttpRequest rq = Req(server.Url("/hold?key=SECRETKEY"));
  // The route holds its answer until the server is released, so this short time-out is what ends
  // the request.
  rq.timeoutMs = 150;
  auto r = Run(client, rq);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->failed());
  EXPECT_EQ(r->status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(log->Contains("HTTP GET " + server.Url("/hold") + " failed", engine::LogLevel::Error));
  EXPECT_FALSE(log->Contains("SECRETKEY"));
  EXPECT_EQ(r->error.find("SECRETKEY"), std::string::npos);
}

TEST_F(HttpClientTest, RepliesPastTheCapAreCutOff) {
  for (const char* path : {"/big", "/big-stream"}) {
    SCOPED_TRACE(path);
    // Without this the second path would find the warning left by the first and pass on it.
    log->Clear();
    HttpRequest rq = Req(server.Url(path));
    rq.maxReplyBytes = 1000;
    auto r = Run(client, rq);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->failed());
    // Bytes received before the cut are not handed over, so a partial body can't be mistaken for a
    // whole one.
    EXPECT_TRUE(r->body.empty());
    EXPECT_TRUE(log->Contains("reply cut off, larger than 1000 bytes", engine::LogLevel::Warning));
    EXPECT_FALSE(log->Contains("xxxx"));
    EXPECT_FALSE(log->Contains("yyyy"));
  }
  HttpRequest rq = Req(server.Url("/big"));
  rq.maxReplyBytes = 6000;
  auto whole = Run(client, rq);
  ASSERT_TRUE(whole && whole->success());
  EXPECT_EQ(whole->body.size(), 5011u);
}

TEST_F(HttpClientTest, BadRequestsAreRefusedOnALaterFrame) {
  struct Case {
    HttpRequest request;
    const char* error;
  };
  HttpRequest badBearer = Req(server.Url("/echo"));
  // A line break inside a header value ends it and begins another header, here X-Evil, so such a
  // token is refused.
  badBearer.bearer = "tok\r\nX-Evil: 1";
  HttpRequest badHeader = Req(server.Url("/echo"));
  badHeader.headers = {{"X-A", "b\nc"}};
  for (Case c : {Case{Req("file:///etc/passwd"), "the address is not http or https"},
                 Case{badBearer, "the bearer token holds a line break"}, Case{badHeader, "a header is not valid"}}) {
    SCOPED_TRACE(c.error);
    bool called = false;
    HttpResponse got;
    client.Send(c.request, [&](const HttpResponse& r) { called = true, got = r; });
    // A refusal does not call back from inside Send but waits for the next step, so callers see
    // the same order for refused and sent requests.
    EXPECT_FALSE(called);
    world->Step(1.f / 60);
    ASSERT_TRUE(called);
    EXPECT_TRUE(got.failed());
    EXPECT_EQ(got.error, c.error);
  }
  EXPECT_FALSE(log->Contains("X-Evil"));
}

TEST_F(HttpClientTest, ADroppedClientNeverCallsBack) {
  bool called = false;
  {
    HttpClient shortLived;
    shortLived.Send(Req(server.Url("/hold")), [&](const HttpResponse&) { called = true; });
    world->StepFrames(3);
  }
  // Released once the client is gone, so the held answer comes free with nobody to take it.
  server.Release();
  world->StepFrames(3);
  EXPECT_FALSE(called);
}

TEST(HttpLoggableUrl, DropsQueryFragmentAndUserInfo) {
  EXPECT_EQ(HttpClient::LoggableUrl("https://h.example/v1/a:b?key=K#f"), "https://h.example/v1/a:b");
  EXPECT_EQ(HttpClient::LoggableUrl("https://user:pw@h.example:8443/p"), "https://h.example:8443/p");
  // An @ ends the user info just when it stands before the path. Here it is part of the path, so
  // nothing is cut.
  EXPECT_EQ(HttpClient::LoggableUrl("http://h/p@q"), "http://h/p@q");
}

}  // namespace
