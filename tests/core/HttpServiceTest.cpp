/*
 * Sends real HTTP requests from the service to a local server and checks what arrives and what
 * comes back. SetUp registers the routes, starts the server and then creates the service. Results
 * are delivered while the world steps, so Await, or a loop like it, steps frames until the
 * callback has run. The echo route turns a request into one line of text, which lets the tests
 * compare method, headers and body at once. TearDown drops the service before the server stops.
 */
#include <gtest/gtest.h>

#include "core/HttpService.h"
#include "core/Services.h"
#include "engine/Settings.h"
#include "tests/sdk/LocalHttpServer.h"
#include "tests/support/TestWorld.h"

using engine::LogLevel;

namespace {

class HttpServiceTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    // Answers with method|content type|body|authorization, then |name=content for each form part.
    // A GET without a token gives "GET|||none". Cutting the content type at 40 characters keeps a
    // multipart boundary from filling the line.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      std::string text = req.method + "|" + req.get_header_value("Content-Type").substr(0, 40) + "|" + req.body + "|" +
                         (req.has_header("Authorization") ? req.get_header_value("Authorization") : "none");
      for (auto& [name, file] : req.files) text += "|" + name + "=" + file.content;
      res.set_content(text, "text/plain");
    };
    server.server.Get("/echo", echo);
    server.server.Post("/echo", echo);
    server.server.Delete("/echo", echo);
    server.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("{\"error\": \"nope\"}", "application/json");
    });
    server.server.Get("/created", [](const httplib::Request&, httplib::Response& res) {
      res.status = 201;
      res.set_content("made", "text/plain");
    });
    server.Start();
    // A short timeout makes a request that gets no answer fail in 200 ms; it is set before the
    // service is created.
    engine::Settings::Set("http.timeoutMs", 200);
    http = std::make_shared<HttpService>();
  }
  void TearDown() override {
    http.reset();
    server.Stop();
    Services::ResetAll();
    engine::Settings::Reset();
    TestWorld::TearDown();
  }

  // The result once it has come back on a frame (bounded; a real socket is
  // involved, so each poll is followed by a tiny real wait).
  template <class Start>
  std::optional<std::optional<std::string>> Await(Start start) {
    // The outer optional tells whether the callback ran, the inner one whether it brought a
    // result.
    std::optional<std::optional<std::string>> out;
    start([&](std::optional<std::string> r) { out = std::move(r); });
    // Up to 4000 waits of at least 0.5 ms give 2 s or more, ten times the request timeout.
    for (int i = 0; i < 4000 && !out; ++i) {
      world->Step(1.f / 60);
      if (!out) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return out;
  }

  testing_support::LocalHttpServer server;
  std::shared_ptr<HttpService> http;
};

TEST_F(HttpServiceTest, EveryFormReachesTheServerWithTheBearerWhenGiven) {
  using R = HttpService::Result;
  const std::string url = server.Url("/echo");
  struct Case {
    const char* name;
    std::function<void(R)> start;
    std::string expected;
  };
  const Case cases[] = {
      {"get", [&](R r) { http->GetAsync(url, "", r); }, "GET|||none"},
      {"get with bearer", [&](R r) { http->GetAsync(url, "abc.def", r); }, "GET|||Bearer abc.def"},
      {"delete", [&](R r) { http->DeleteAsync(url, "tk", r); }, "DELETE|||Bearer tk"},
      {"post text", [&](R r) { http->PostAsync(url, "h\xC3\xA9", "text/plain", "", r); },
       "POST|text/plain; charset=utf-8|h\xC3\xA9|none"},
      {"post content", [&](R r) { http->PostAsync(url, HttpContent{"\x01\x02", "application/octet-stream"}, "", r); },
       "POST|application/octet-stream|\x01\x02|none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Await(c.start);
    ASSERT_TRUE(r);
    ASSERT_TRUE(*r);
    EXPECT_EQ(**r, c.expected);
  }
  // The content type holds a boundary that varies, so only the form parts are compared.
  auto form = Await([&](R r) { http->PostAsync(url, std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}, "", r); });
  ASSERT_TRUE(form && *form);
  EXPECT_NE((*form)->find("|a=1|b=2"), std::string::npos) << **form;
  EXPECT_FALSE(log->Contains("abc.def"));
}

TEST_F(HttpServiceTest, OnlySuccessStatusesGiveAResult) {
  // A 404 calls back with no result, although the server sent a body.
  auto missing = Await([&](auto r) { http->GetAsync(server.Url("/missing"), "", r); });
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  EXPECT_FALSE(log->Contains("", LogLevel::Error));
  auto created = Await([&](auto r) { http->GetAsync(server.Url("/created"), "", r); });
  ASSERT_TRUE(created && *created);
  EXPECT_EQ(**created, "made");
}

TEST_F(HttpServiceTest, ATransportFailureGoesToTheFailureHandler) {
  std::optional<std::string> error;
  bool done = false;
  http->GetAsync(server.Url("/hold?token=XYZ"), "BEARER-SECRET", [&](auto) { done = true; },
                 [&](const std::string& e) { error = e; });
  for (int i = 0; i < 4000 && !error; ++i) {
    world->Step(1.f / 60);
    if (!error) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ASSERT_TRUE(error);
  EXPECT_FALSE(done);
  // The logged address ends before the query, so the token in it stays out of the log.
  EXPECT_TRUE(log->Contains("HTTP GET " + server.Url("/hold") + " failed", LogLevel::Error));
  EXPECT_FALSE(log->Contains("XYZ"));
  EXPECT_FALSE(log->Contains("BEARER-SECRET"));

  // Without a failure handler the result is nothing.
  auto r = Await([&](auto cb) { http->GetAsync(server.Url("/hold"), "", cb); });
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
}

}  // namespace
