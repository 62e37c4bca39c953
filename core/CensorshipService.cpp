/*
 * Keeps two forms of one word list, a set for exact comparison and a compiled filter for masking,
 * and separately asks a remote service to score a text. A background task reads the file and
 * builds both forms without touching the service, then posts them to the main thread, which swaps
 * them in together. State carries the read numbers and the way back to the service, so late
 * results can be dropped. The remote check does not use the list: it posts JSON and turns the
 * reply into one yes or no.
 */
#include "core/CensorshipService.h"

#include <charconv>
#include <clocale>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <locale.h>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/ChatWordFilter.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Text.h"

namespace {

// 16 MiB (16,777,216 bytes); a file of exactly this size is still read.
constexpr std::uintmax_t kMaxListBytes = 16u << 20;

// Filled on the background thread and moved into the service on the main thread. A non-empty error
// means the whole read failed and the lists stay unchanged; problems concern single words and do
// not stop the rest from being used.
struct ReadResult {
  std::unordered_set<std::string> words;
  std::shared_ptr<ChatWordFilter> filter;
  std::string error;
  std::vector<std::string> problems;
};

// All lines of a text: CR LF, LF and CR end a line; a leading UTF-8 byte-order
// mark is dropped; a last line without an ending counts, an empty end does not.
std::vector<std::string> SplitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, which would otherwise add an empty line: "a\r\nb\n" gives
    // "a" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

ReadResult ReadList(const std::string& fullPath) {
  ReadResult r;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fullPath, ec)) {
    r.error = "Could not find file '" + fullPath + "'.";
    return r;
  }
  auto size = std::filesystem::file_size(fullPath, ec);
  if (ec || size > kMaxListBytes) {
    r.error = "The word list '" + fullPath + "' is unreadable or larger than " + std::to_string(kMaxListBytes) + " bytes.";
    return r;
  }
  std::ifstream in(fullPath, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf())) {
    // Streaming an empty file inserts no characters and so sets the fail bit; with size 0 that is
    // a valid empty list, not an error.
    if (size > 0) {
      r.error = "Could not read file '" + fullPath + "'.";
      return r;
    }
  }
  std::vector<std::string> lines = SplitLines(text.str());
  // The set loses the order of the lines, so the filter is built from the vector: masking applies
  // the words in file order.
  r.words.insert(lines.begin(), lines.end());
  r.filter = ChatWordFilter::Build(lines, &r.problems);
  return r;
}

// Lower case by the Unicode rules of the C.UTF-8 locale (ASCII only when the
// system has no such locale); bytes that are not UTF-8 stay as they are.
std::string ToLowerUtf8(const std::string& s) {
  // Created once, on first use, and kept for the life of the program; null when the system lacks
  // the locale.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length of the sequence; 0 marks a byte that cannot start one.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    // The shift keeps just the payload bits of the lead byte. For the bytes C3 89, n is 2 and the
    // mask 0x1F, which leaves 3; the next byte adds 9, giving U+00C9. Its lower case U+00E9 is
    // written back as C3 A9.
    uint32_t cp = n == 1 ? c : (ok ? c & (0x7F >> n) : 0);
    for (size_t k = 1; ok && k < n; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      // Copies just this one byte and tries again at the next, so a broken sequence does not
      // swallow valid text after it.
      out += s[i++];
      continue;
    }
    uint32_t lower = cp;
    if (cp < 0x80) {
      if (cp >= 'A' && cp <= 'Z') lower = cp + 32;
    } else if (utf8) {
      lower = static_cast<uint32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
    }
    if (lower < 0x80) {
      out += static_cast<char>(lower);
    } else if (lower < 0x800) {
      out += static_cast<char>(0xC0 | (lower >> 6));
      out += static_cast<char>(0x80 | (lower & 0x3F));
    } else if (lower < 0x10000) {
      out += static_cast<char>(0xE0 | (lower >> 12));
      out += static_cast<char>(0x80 | ((lower >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (lower & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (lower >> 18));
      out += static_cast<char>(0x80 | ((lower >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((lower >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (lower & 0x3F));
    }
    // Advances by the length read, not written, as the lower-case form may take a different number
    // of bytes.
    i += n;
  }
  return out;
}

// The loop variable must be unsigned: a negative char would give a negative index into hex. A "+"
// (0x2B) becomes "%2B".
std::string PercentEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The name must be followed by the end, a colon or a slash, so a longer host name that merely
// begins with "localhost" does not match.
bool IsLoopback(std::string_view hostAndPort) {
  for (std::string_view h : {"127.0.0.1", "localhost", "[::1]"}) {
    if (hostAndPort.substr(0, h.size()) == h &&
        (hostAndPort.size() == h.size() || hostAndPort[h.size()] == ':' || hostAndPort[h.size()] == '/'))
      return true;
  }
  return false;
}

std::string Redact(std::string text, const std::string& secret) {
  // An empty string is found at position 0 every time, so the loop below would never end.
  if (secret.empty()) return text;
  for (size_t at; (at = text.find(secret)) != std::string::npos;) text.replace(at, secret.size(), "***");
  return text;
}

// The score as a float, read the way a number written in any style is read;
// false when it is no number.
bool ParseScore(const nlohmann::json& value, float& score) {
  std::string text;
  if (value.is_number()) {
    score = value.get<float>();
    return true;
  }
  text = value.is_string() ? value.get<std::string>() : value.dump();
  std::string clean;
  for (char c : text) {
    if (c != ',' && c != ' ' && c != '\t' && c != '\n' && c != '\r') clean += c;
  }
  // from_chars accepts no leading plus sign, so " +0.8" is reduced to "0.8" first.
  if (!clean.empty() && clean[0] == '+') clean.erase(0, 1);
  if (clean.empty()) return false;
  auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), score);
  // The whole text must be used up: "0.8x" parses as far as the x and is refused.
  return ec == std::errc() && end == clean.data() + clean.size();
}

}  // namespace

// The service holds the lasting reference and posted results hold weak ones, so a result that
// arrives after the service is gone finds nothing to update.
struct CensorshipService::State {
  CensorshipService* owner;  // the State dies with its owner, on the main thread
  unsigned started = 0;
  // The number of the newest read whose lists are in use.
  unsigned applied = 0;
};

// state_ must exist before the body runs, because ReadAllBlackList takes its number from it.
CensorshipService::CensorshipService(std::shared_ptr<HttpService> http, std::string blackListPath)
    : httpService(std::move(http)),
      API_KEY(engine::Settings::GetString("toxicity.apiKey", "")),
      state_(std::make_shared<State>(State{this})),
      host_(engine::Settings::GetString("toxicity.host", "")) {
  ReadAllBlackList(blackListPath);
}

CensorshipService::~CensorshipService() { WaitForBackgroundRead(); }

void CensorshipService::WaitForBackgroundRead() {
  // Waiting covers the reading and the posting, not the swap: the lists change when the main
  // thread runs the posted job.
  for (auto& r : reads_) {
    if (r.valid()) r.wait();
  }
  reads_.clear();
}

void CensorshipService::ReadAllBlackList(const std::string& filePath) {
  if (filePath.empty()) return;
  if (!engine::Resources::IsSafePath(filePath)) {
    engine::Log::Error("Refused word list path '" + filePath + "': it must stay inside the data folder");
    return;
  }
  // Drops finished reads so that the vector does not grow with each call. Those still running must
  // stay, since destroying the future of a std::async task blocks until it ends.
  std::erase_if(reads_, [](std::future<void>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  const std::string fullPath = engine::Application::streamingAssetsPath() + "/" + filePath;
  // Numbers the reads in the order they were started. If read 2 arrives first, applied becomes 2
  // and read 1 is then ignored, however late it finishes.
  const unsigned ticket = ++state_->started;
  std::weak_ptr<State> weak = state_;
  // The async policy forces a real thread; a deferred task would run only when waited for. The
  // task captures copies and a weak pointer, never the service itself.
  reads_.push_back(std::async(std::launch::async, [fullPath, ticket, weak] {
    auto result = std::make_shared<ReadResult>();
    try {
      *result = ReadList(fullPath);
    } catch (const std::exception& e) {
      *result = ReadResult{};
      // An exception left in the future would go unseen, as nothing calls get() on it; as an error
      // text it reaches the log.
      result->error = "The word list '" + fullPath + "' could not be read: " + e.what();
    }
    engine::MainThread::Post([weak, ticket, result, fullPath] {
      auto state = weak.lock();
      if (!state) return;
      if (!result->error.empty()) engine::Log::Error(result->error);
      for (auto& p : result->problems) engine::Log::Error("Word list '" + fullPath + "': " + p);
      // A later read that has already arrived wins over an earlier one.
      if (ticket < state->applied || !result->error.empty()) return;
      state->applied = ticket;
      state->owner->blackList_ = std::move(result->words);
      state->owner->filter_ = std::move(result->filter);
    });
  }));
}

// The filter reuses its match buffers between calls and is replaced on the main thread, so call
// this from the main thread.
std::string CensorshipService::CensorTextWithFile(const std::string& text) {
  if (!filter_) return text;
  return filter_->Censor(text);
}

bool CensorshipService::CeckCensorTextWithFile(const std::string& text) const {
  std::string lower = ToLowerUtf8(text);
  size_t start = 0;
  // Runs one step past the end so that the last piece is checked too. Neighbouring separators, as
  // in "a, b", leave an empty piece, which is skipped.
  for (size_t i = 0; i <= lower.size(); ++i) {
    if (i < lower.size() && lower[i] != ' ' && lower[i] != ',' && lower[i] != '.') continue;
    if (i > start && blackList_.count(lower.substr(start, i - start))) return false;
    start = i + 1;
  }
  return true;
}

std::string CensorshipService::targetUri() const {
  std::string base;
  std::string host = host_;
  if (host.rfind("https://", 0) == 0) {
    base = host;
  } else if (host.rfind("http://", 0) == 0) {
    // Plain http only to this machine (a local test service); never the key in
    // clear over a network.
    base = IsLoopback(std::string_view(host).substr(7)) ? host : "https://" + host.substr(7);
  } else {
    base = "https://" + host;
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The key is encoded so that a character such as "&" or "#" in it cannot end the query value
  // early.
  return base + "/v1alpha1/comments:analyze?key=" + PercentEncode(API_KEY);
}

void CensorshipService::IsTextCensoredAsync(const std::string& text, std::function<void(bool)> done,
                                            HttpService::Failure failed) {
  nlohmann::ordered_json body;
  body["comment"]["text"] = text;
  body["requestedAttributes"]["TOXICITY"] = nlohmann::ordered_json::object();
  body["doNotStore"] = true;
  // With the default handler dump throws on text that is not valid UTF-8; this one puts the
  // replacement character in its place.
  std::string json = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

  if (!httpService) {
    engine::Log::Error(">>> CensorshipService has no HTTP service");
    // Here done runs before this call returns, and failed is not used.
    if (done) done(false);
    return;
  }
  // The reply handler works on copies of the key, text and callback, so it does not need the
  // service to be alive when the reply comes.
  const std::string key = API_KEY;
  auto onReply = [text, key, done](std::optional<std::string> reply) {
    bool toxic = false;
    const std::string replyText = reply.value_or("");
    // The reply is logged; should it echo the key, the key is taken out.
    engine::Log::Info(Redact(replyText, key));
    try {
      nlohmann::json j = nlohmann::json::parse(replyText);
      if (!j.is_object()) throw std::runtime_error("the reply is not a JSON object");
      if (j.contains("error")) {
        if (done) done(false);
        return;
      }
      // A missing level makes at() throw, which ends in the catch below as not toxic. The same
      // happens for an empty or malformed reply.
      const nlohmann::json& value = j.at("attributeScores").at("TOXICITY").at("summaryScore").at("value");
      float score = 0;
      if (ParseScore(value, score)) {
        engine::Log::Info(engine::Cat("Toxic Score for '", text, "' is ", score, "!  -  (", score < ToxicMinLimit, ")"));
        // The limit itself counts as toxic: 0.7 is, 0.69 is not. A value that is no number leaves
        // toxic false.
        toxic = score >= ToxicMinLimit;
      }
    } catch (const std::exception& e) {
      engine::Log::Info(std::string(">>> ") + Redact(e.what(), key));
      toxic = false;
    }
    if (done) done(toxic);
  };
  HttpService::Failure onFailure = failed ? std::move(failed) : HttpService::Failure([done](const std::string&) {
    if (done) done(false);
  });
  httpService->PostAsync(targetUri(), json, "application/json", "", std::move(onReply), std::move(onFailure));
}
