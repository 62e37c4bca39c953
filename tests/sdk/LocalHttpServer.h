#pragma once
// A small HTTP server on 127.0.0.1 (a free port) for the HTTP tests, on its
// own thread. Handlers that hold their answer wait for Release(), which the
// destructor also calls, so no test waits on a sleeping server.

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class LocalHttpServer {
 public:
  LocalHttpServer() {
    // One request per connection: a kept-alive socket would hold the stop.
    server.set_keep_alive_max_count(1);
    server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
  }
  ~LocalHttpServer() { Stop(); }

  // Binds and starts serving; call after adding the routes.
  void Start() {
    port = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    // The listening socket exists already; wait (briefly) for the accept loop so
    // that stopping never races its start.
    for (int i = 0; i < 200000 && !server.is_running(); ++i) std::this_thread::yield();
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  void Stop() {
    Release();
    if (thread_.joinable()) {
      server.stop();
      thread_.join();
    }
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  httplib::Server server;
  int port = 0;

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

}  // namespace testing_support
