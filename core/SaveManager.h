#pragma once
// Keeps the profile in one scrambled JSON file, "/save.data" in the persistent
// data folder: the JSON text of Data with every UTF-16 code unit XOR the key
// (a setting, 1..255, so only the low byte of each unit changes), written as
// UTF-8.
//
// A save costs the main thread one copy of the profile: a writer thread turns
// the copy into the file. Saves land in the order they were made; when saves
// come faster than the disk, the writer skips to the newest copy (the file
// always holds the newest finished one). Each write goes to a temporary file
// that is flushed to disk and then renamed over the old one, so a crash or a
// kill mid-save leaves either the old or the new profile, never a broken one.
// An unreadable file is moved aside before the defaults replace it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include "core/SaveRecords.h"

// The outcome of one save; Wait() blocks until the file holds it (or a newer one).
class SaveTicket {
 public:
  struct State;
  SaveTicket() = default;
  SaveTicket(std::shared_ptr<State> state, std::uint64_t number) : state_(std::move(state)), number_(number) {}
  bool Wait() const;  // true when written
  // Without waiting: empty while the write is pending, then whether it was written.
  std::optional<bool> Outcome() const;
  // Saves are numbered in the order they were made (from 1): a later save's
  // copy holds every change made before it.
  std::uint64_t Number() const { return number_; }
 private:
  std::shared_ptr<State> state_;
  std::uint64_t number_ = 0;
};

class SaveManager {
 public:
  static constexpr int kDefaultKey = 90;

  static std::string filePath();
  static int key();

  static Data LoadData();
  // Queues the profile for the writer; errors are logged at error level and
  // reported through the ticket.
  static SaveTicket SaveData(const Data& data);
  // Writes on the calling thread; false (with an error line) on failure.
  static bool SaveDataNow(const Data& data, const std::string& path, int key);
  // Waits until every queued save has been written.
  static void Flush();

  // How the writes go: whether the newest finished write failed, how many runs
  // of failed writes there have been (a run ends at a write that succeeds),
  // the number of the newest save the file holds (0: none of this run), and
  // whether a save is still waiting for the writer or being written.
  struct WriteState {
    bool lastFailed = false;
    std::uint64_t failedRuns = 0;
    std::uint64_t savedUpTo = 0;
    bool busy = false;
  };
  static WriteState Writes();

  // Test seam: runs on the writer after each write, with its outcome.
  static inline std::function<void(bool)> afterWriteForTests;
  // Test seam: runs on the writer before each write; it may hold the write as
  // long as it likes, and false makes the write fail.
  static inline std::function<bool()> beforeWriteForTests;

  static std::u16string EncryptDecrypt(const std::u16string& text);
  // The same scramble on UTF-8 text; false when the text is not valid UTF-8.
  static bool EncryptDecryptUtf8(const std::string& in, std::string& out, int key);

  // A copy whose lists are copies too (the live lists are shared objects).
  static Data DeepCopy(const Data& data);

  // Test seam: while set, every write fails as on a full disk.
  static inline std::atomic<bool> diskFullForTests = false;
};
