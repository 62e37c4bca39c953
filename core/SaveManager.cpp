#include "core/SaveManager.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "core/SaveFormat.h"
#include "engine/Utf8.h"
#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace fs = std::filesystem;

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept only part of the data, so the next round continues from this offset.
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes the new content next to the file, flushes it, then renames it over the
// old one: the rename is atomic on the same file system.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // Without the flush before the rename, a power loss could leave the final name on content that
  // never reached the disk.
  bool ok = WriteAll(fd, bytes) && ::fdatasync(fd) == 0;
  if (!ok) error = std::strerror(errno);
  // A close error is recorded only when nothing failed earlier, so the first cause is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

void MoveAside(const std::string& path) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(engine::Clock::UtcNow().time_since_epoch()).count();
  std::string aside = path + ".broken-" + std::to_string(seconds);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    engine::Log::Error("Could not keep the unreadable save file aside: " + ec.message());
  } else {
    engine::Log::Warning("The unreadable save file was kept as " + aside);
  }
}

}  // namespace

std::string SaveManager::filePath() { return engine::Application::persistentDataPath() + "/save.data"; }

int SaveManager::key() {
  if (!engine::Settings::Has("saveKey")) return kDefaultKey;
  std::string text = engine::Settings::GetString("saveKey");
  int k = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), k);
  std::string problem;
  if (ec != std::errc() || end != text.data() + text.size()) {
    problem = "Setting saveKey is not a whole number (\"" + text + "\"); using the default key";
  } else if (k < 1 || k > 255) {
    problem = "Setting saveKey must lie between 1 and 255 (it is " + text + "); using the default key";
  }
  // A bad value is named once, not at every save.
  static std::mutex reportedMutex;
  static std::string reported;
  std::lock_guard lock(reportedMutex);
  if (problem.empty()) {
    reported.clear();
    return k;
  }
  if (reported != text) {
    reported = text;
    engine::Log::Error(problem);
  }
  return kDefaultKey;
}

std::u16string SaveManager::EncryptDecrypt(const std::u16string& text) {
  std::u16string out = text;
  char16_t k = static_cast<char16_t>(key());
  for (char16_t& unit : out) unit = static_cast<char16_t>(unit ^ k);
  return out;
}

namespace {

// Writes the UTF-8 form of a code point at w and returns the byte after it.
char* PutUtf8(char* w, char32_t cp) {
  if (cp < 0x80) {
    *w++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *w++ = static_cast<char>(0xC0 | (cp >> 6));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (cp >> 12));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (cp >> 18));
    *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return w;
}

}  // namespace

bool SaveManager::EncryptDecryptUtf8(const std::string& in, std::string& out, int k) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  size_t n = in.size();
  // A unit below 0x80 may grow to two bytes; every other one keeps its length.
  out.resize(n * 2);
  char* w = out.data();
  // With a key below 0x80, a run of basic-range units stays in the basic range
  // and is scrambled eight bytes at a time: the JSON text is almost all of it.
  const bool wordWise = k < 0x80;
  const std::uint64_t keyBytes = 0x0101010101010101ULL * static_cast<std::uint64_t>(k & 0x7F);
  size_t i = 0;
  while (i < n) {
    if (wordWise && i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        word ^= keyBytes;
        std::memcpy(w, &word, 8);
        w += 8;
        i += 8;
        continue;
      }
    }
    unsigned char c = p[i];
    if (c < 0x80) {
      w = PutUtf8(w, static_cast<char32_t>(c ^ k));
      ++i;
      continue;
    }
    char32_t cp;
    if (!utf8::DecodeMultiByte(p, n, i, cp)) {
      out.clear();
      return false;
    }
    if (cp >= 0x10000) {
      // Both halves of the surrogate pair change their low byte only.
      char32_t v = cp - 0x10000;
      char16_t hi = static_cast<char16_t>(0xD800 + (v >> 10));
      char16_t lo = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
      hi = static_cast<char16_t>(hi ^ k);
      lo = static_cast<char16_t>(lo ^ k);
      w = PutUtf8(w, 0x10000 + ((static_cast<char32_t>(hi) - 0xD800) << 10) + (lo - 0xDC00));
    } else {
      // Any other unit stays outside the surrogate range after the change of its low byte.
      w = PutUtf8(w, cp ^ static_cast<char32_t>(k));
    }
  }
  out.resize(static_cast<size_t>(w - out.data()));
  return true;
}

// ---------------------------------------------------------------- the writer

struct SaveTicket::State {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ok = false;
};

bool SaveTicket::Wait() const {
  if (!state_) return false;
  std::unique_lock lock(state_->mutex);
  // The finished flag covers a write that completed before this call, as well as spurious
  // wake-ups.
  state_->done.wait(lock, [&] { return state_->finished; });
  return state_->ok;
}

std::optional<bool> SaveTicket::Outcome() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  if (!state_->finished) return std::nullopt;
  return state_->ok;
}

namespace {

class SaveWriter;
SaveWriter& Writer();

class SaveWriter {
 public:
  SaveWriter() {
    // A forked child (the tests kill such children mid-save) has no writer
    // thread: it gets a fresh writer of its own. The lock is held across the
    // fork so the child never sees a half-made change.
    pthread_atfork([] { Writer().mutex_.lock(); }, [] { Writer().mutex_.unlock(); },
                   [] { Writer().RestartInChild(); });
  }
  ~SaveWriter() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_ && thread_->joinable()) thread_->join();
  }

  SaveManager::WriteState State() {
    std::lock_guard lock(mutex_);
    SaveManager::WriteState state = state_;
    state.busy = pending_ || writing_;
    return state;
  }

  SaveTicket Enqueue(Data snapshot, std::string path, int key) {
    auto ticket = std::make_shared<SaveTicket::State>();
    std::uint64_t number = 0;
    {
      std::lock_guard lock(mutex_);
      if (!thread_) thread_ = std::make_unique<std::thread>([this] { Run(); });
      if (!pending_) pending_ = std::make_unique<Job>();
      // A newer copy replaces one that has not been written yet.
      pending_->snapshot = std::move(snapshot);
      pending_->path = std::move(path);
      pending_->key = key;
      pending_->number = number = ++saves_;
      pending_->tickets.push_back(ticket);
    }
    wake_.notify_all();
    return SaveTicket(ticket, number);
  }

  void Flush() {
    std::unique_lock lock(mutex_);
    // The slot empties as soon as the thread takes the job, so writing_ must be checked too.
    idle_.wait(lock, [&] { return !pending_ && !writing_; });
  }

 private:
  struct Job {
    Data snapshot;
    std::string path;
    int key = 0;
    std::uint64_t number = 0;  // of the newest save it holds
    std::vector<std::shared_ptr<SaveTicket::State>> tickets;
  };

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return pending_ || stopping_; });
      if (!pending_) return;
      std::unique_ptr<Job> job = std::move(pending_);
      writing_ = true;
      lock.unlock();
      bool ok;
      if (SaveManager::beforeWriteForTests && !SaveManager::beforeWriteForTests()) {
        engine::Log::Error("The profile could not be saved: the write failed");
        ok = false;
      } else {
        ok = SaveManager::SaveDataNow(job->snapshot, job->path, job->key);
      }
      if (SaveManager::afterWriteForTests) SaveManager::afterWriteForTests(ok);
      lock.lock();
      if (!ok && !state_.lastFailed) ++state_.failedRuns;
      state_.lastFailed = !ok;
      if (ok) state_.savedUpTo = job->number;
      lock.unlock();
      for (auto& t : job->tickets) {
        std::lock_guard tl(t->mutex);
        t->finished = true;
        t->ok = ok;
        t->done.notify_all();
      }
      lock.lock();
      writing_ = false;
      idle_.notify_all();
    }
  }

  // In a forked child only the forking thread exists: the parent's writer
  // thread and what it was writing stay the parent's.
  void RestartInChild() {
    (void)thread_.release();  // that thread does not run here; its handle must not be joined
    new (&mutex_) std::mutex();
    new (&wake_) std::condition_variable();
    new (&idle_) std::condition_variable();
    pending_.reset();
    writing_ = false;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::unique_ptr<Job> pending_;
  bool writing_ = false;
  bool stopping_ = false;
  std::uint64_t saves_ = 0;  // saves made so far
  SaveManager::WriteState state_;
  std::unique_ptr<std::thread> thread_;
};

SaveWriter& Writer() {
  // Built on first use; its destructor at program exit finishes the pending save and joins the
  // thread.
  static SaveWriter writer;
  return writer;
}

template <class T>
SharedList<T> CopyList(const SharedList<T>& list) {
  return list ? std::make_shared<std::vector<T>>(*list) : nullptr;
}

}  // namespace

Data SaveManager::DeepCopy(const Data& data) {
  // This copies only the list pointers. Each list then needs its own vector, or the writer thread
  // would read one the game is changing; a list field added to Data needs a line here too.
  Data d = data;
  d.AgentData = CopyList(data.AgentData);
  d.VorlinData = CopyList(data.VorlinData);
  d.agentMissionData = CopyList(data.agentMissionData);
  d.vorlinMissionData = CopyList(data.vorlinMissionData);
  d.vorlinPassData = CopyList(data.vorlinPassData);
  d.promoList = CopyList(data.promoList);
  d.taskList = CopyList(data.taskList);
  return d;
}

SaveTicket SaveManager::SaveData(const Data& data) { return Writer().Enqueue(DeepCopy(data), filePath(), key()); }

void SaveManager::Flush() { Writer().Flush(); }

SaveManager::WriteState SaveManager::Writes() { return Writer().State(); }

bool SaveManager::SaveDataNow(const Data& data, const std::string& path, int k) {
  std::string json = save_format::ToJson(data);
  std::string bytes;
  EncryptDecryptUtf8(json, bytes, k);  // the writer emits valid UTF-8 only
  std::string error;
  bool ok;
  if (diskFullForTests) {
    ok = false;
    error = "No space left on device";
  } else {
    ok = WriteFileAtomically(path, bytes, error);
  }
  if (!ok) {
    engine::Log::Error("The profile could not be saved: " + error);
    return false;
  }
  engine::Log::Info(">>> Saved Data");
  return true;
}

namespace {

// The whole file, read straight into the string; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  // One byte more than the file holds, so the read that finds its end needs no
  // more room; a file that grows meanwhile is still read to its end.
  bytes.resize(ok && info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 4096);
  size_t used = 0;
  while (ok) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got > 0) {
      used += static_cast<size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      ok = false;
    }
  }
  ::close(fd);
  bytes.resize(used);
  return ok;
}

}  // namespace

Data SaveManager::LoadData() {
  Flush();
  std::string path = filePath();
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    engine::Log::Info(">>> No file found");
    Data d = Data::FirstStart();
    SaveData(d);
    return d;
  }
  std::string error;
  {
    std::string bytes;
    std::string text;
    Data d;
    if (!ReadWholeFile(path, bytes)) {
      error = "unreadable file";
    } else if (!EncryptDecryptUtf8(bytes, text, key())) {
      error = "not UTF-8 text";
    } else {
      size_t size = text.size();
      text.append(save_format::kPadding, '\0');  // the reader reads ahead
      if (save_format::FromPaddedJson(std::string_view(text.data(), size), d, error)) {
        // Lists the game walks without checks are never missing.
        if (!d.AgentData) d.AgentData = std::make_shared<std::vector<AgentData>>();
        if (!d.VorlinData) d.VorlinData = std::make_shared<std::vector<VorlinData>>();
        engine::Log::Info(">>> Loaded Data");
        return d;
      }
    }
  }
  engine::Log::Info(">>> Error loading Data");
  engine::Log::Error("The save file could not be read (" + error + ")");
  MoveAside(path);
  return Data::FirstStart();
}
