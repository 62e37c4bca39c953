#pragma once
// The chat word list and the masking of listed words in chat text, and a remote
// toxicity check.
//
// The list is read in the background from the read-only data folder and handed
// to the main thread, where it replaces the empty start list; until then (and
// for good when the file is missing) chat text passes unmasked.

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/HttpService.h"
#include "core/Services.h"

class ChatWordFilter;

class CensorshipService : public IService {
 public:
  static constexpr float ToxicMinLimit = 0.7f;

  // Starts reading the word list at blackListPath (relative to the read-only
  // data folder) without waiting for it.
  CensorshipService(std::shared_ptr<HttpService> httpService, std::string blackListPath);
  ~CensorshipService() override;  // waits for a read still running

  // Reads the list in the background and replaces BlackList on the main thread.
  // Nothing for an empty path; an unsafe path (absolute, "..") or a missing or
  // unreadable file is logged as an error and leaves the list empty.
  void ReadAllBlackList(const std::string& filePath);

  // Every listed word standing as a whole word, in any case, becomes as many
  // "*" as it has characters; listed words apply in the order of the file.
  std::string CensorTextWithFile(const std::string& text);
  // True when no piece of the lower-cased text, split at blanks, commas and full
  // stops, is in BlackList (compared exactly).
  bool CeckCensorTextWithFile(const std::string& text) const;
  // The remote toxicity check: done(true) when the comment-analysis service
  // scores the text at ToxicMinLimit or more; done(false) for any reply that is
  // not such a score. A transport failure goes to failed (to done(false) when
  // failed is not given).
  void IsTextCensoredAsync(const std::string& text, std::function<void(bool)> done,
                           HttpService::Failure failed = {});

  // The words of the list, each line once, as read.
  const std::unordered_set<std::string>& BlackList() const { return blackList_; }
  // The address of the toxicity request (it holds the key: never log it).
  std::string targetUri() const;

  // Blocks until background reads have finished; their result still arrives
  // with the next frame. For tests and tools.
  void WaitForBackgroundRead();

  std::shared_ptr<HttpService> httpService;
  // The comment-analysis key: setting "toxicity.apiKey" (environment
  // GAME_TOXICITY_APIKEY); empty by default.
  std::string API_KEY;

 private:
  struct State;
  std::unordered_set<std::string> blackList_;
  std::shared_ptr<ChatWordFilter> filter_;
  std::shared_ptr<State> state_;
  std::vector<std::future<void>> reads_;
  std::string host_;
};
