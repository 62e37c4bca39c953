/*
 * Sends each log line to the registered sinks, and supplies one sink that keeps lines in memory
 * and one that prints them. The sink list is global and guarded by one mutex, while the memory
 * sink guards its entries with its own. Info, Warning and Error all end in Write, which may run on
 * several threads at once.
 */
#include "engine/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
// Never destroyed: threads that end after main returns may still log.
std::mutex& SinkMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<std::shared_ptr<LogSink>>& Sinks() {
  static auto* sinks = new std::vector<std::shared_ptr<LogSink>>;
  return *sinks;
}
}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void MemoryLogSink::Write(const LogEntry& entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(entry);
}

std::vector<LogEntry> MemoryLogSink::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

bool MemoryLogSink::Contains(std::string_view text, LogLevel level) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.level == level && e.text.find(text) != std::string::npos;
  });
}

// Count takes the mutex itself; locking here as well would deadlock, as std::mutex is not
// recursive.
bool MemoryLogSink::Contains(std::string_view text) const { return Count(text) > 0; }

int MemoryLogSink::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  // Counts entries, not occurrences: a line holding the text twice adds 1, and an empty text
  // matches every entry.
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.text.find(text) != std::string::npos;
  }));
}

void MemoryLogSink::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void StdoutLogSink::Write(const LogEntry& entry) {
  std::printf("[%s] %s\n", ToString(entry.level), entry.text.c_str());
  std::fflush(stdout);
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  LogEntry entry{level, std::string(text)};
  std::vector<std::shared_ptr<LogSink>> sinks;
  {
    std::lock_guard lock(SinkMutex());
    // Copied so that the sinks write outside the lock and may change the sink list without
    // deadlock. The copied pointers keep a sink alive if it is removed meanwhile, though it can
    // still receive this entry.
    sinks = Sinks();
  }
  for (auto& sink : sinks) sink->Write(entry);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(SinkMutex());
  Sinks().push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  std::lock_guard lock(SinkMutex());
  auto& s = Sinks();
  s.erase(std::remove(s.begin(), s.end(), sink), s.end());
}

void Log::ClearSinks() {
  std::lock_guard lock(SinkMutex());
  Sinks().clear();
}

}  // namespace engine
