#include "core/ChatWordFilter.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string_view>
#include <unordered_set>

namespace {

// Whole words in any case, Unicode letters and digits as word characters; a
// text that is not valid UTF-8 is matched safely (bad bytes match nothing).
constexpr uint32_t kOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF;
// Longer words are matched on their own instead of inside the shared scan, which
// builds its pattern recursively.
constexpr size_t kMaxScannedCodePoints = 200;

size_t CodePointLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

// Splits valid UTF-8 into code points; false when the text is not valid UTF-8.
bool SplitCodePoints(const std::string& s, std::vector<std::string_view>& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    auto lead = static_cast<unsigned char>(s[i]);
    size_t n = CodePointLength(lead);
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.emplace_back(s.data() + i, n);
    i += n;
  }
  return true;
}

// One code point written so that the pattern matches it literally.
void AppendLiteral(std::string& pattern, std::string_view cp) {
  auto c = static_cast<unsigned char>(cp[0]);
  if (cp.size() > 1 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    pattern += cp;  // letters, digits and every non-ASCII character are never special
  } else if (c < 0x20 || c == 0x7F) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\x{%x}", c);
    pattern += buf;
  } else {
    pattern += '\\';
    pattern += static_cast<char>(c);
  }
}

struct TrieNode {
  std::vector<std::pair<std::string_view, std::unique_ptr<TrieNode>>> children;
  int word = -1;

  TrieNode* Child(std::string_view edge) {
    for (auto& [e, n] : children) {
      if (e == edge) return n.get();
    }
    children.emplace_back(edge, std::make_unique<TrieNode>());
    return children.back().second.get();
  }
};

// Alternatives of a node: the word ending here (a boundary, then a callout that
// records it) and one branch per next character. Single branches need no group.
void Emit(const TrieNode& n, std::string& pattern, std::vector<std::pair<size_t, uint32_t>>& callouts) {
  const size_t alternatives = (n.word >= 0 ? 1 : 0) + n.children.size();
  const bool group = alternatives > 1;
  if (group) pattern += "(?:";
  bool first = true;
  if (n.word >= 0) {
    pattern += "\\b(?C)";
    callouts.emplace_back(pattern.size(), static_cast<uint32_t>(n.word));
    first = false;
  }
  for (const auto& [edge, child] : n.children) {
    if (!first) pattern += '|';
    first = false;
    AppendLiteral(pattern, edge);
    Emit(*child, pattern, callouts);
  }
  if (group) pattern += ')';
}

pcre2_code* Compile(const std::string& pattern, pcre2_compile_context* ctx, std::string* error) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kOptions, &code,
                                 &offset, ctx);
  if (!re) {
    if (error) {
      PCRE2_UCHAR buf[256];
      pcre2_get_error_message(code, buf, sizeof buf);
      *error = reinterpret_cast<const char*>(buf);
    }
    return nullptr;
  }
  pcre2_jit_compile(re, PCRE2_JIT_COMPLETE);  // without JIT the interpreter still matches
  return re;
}

}  // namespace

struct ChatWordFilter::Impl {
  struct Scanner {
    pcre2_code* code = nullptr;
    std::vector<std::pair<size_t, uint32_t>> callouts;  // pattern position -> word, ascending
  };

  std::vector<std::string> words;
  std::vector<std::vector<std::string_view>> codePoints;
  std::vector<std::string> stars;
  std::vector<uint32_t> starWords;
  std::vector<uint32_t> alwaysWords;
  std::vector<Scanner> scanners;
  std::vector<pcre2_code*> wordCodes;  // one pattern per word, made when first needed
  std::vector<uint8_t> wordFailed;

  pcre2_compile_context* compileContext = nullptr;
  pcre2_match_context* matchContext = nullptr;
  pcre2_match_data* matchData = nullptr;
  pcre2_jit_stack* jitStack = nullptr;

  std::vector<uint8_t> seen;
  std::vector<uint32_t> found;
  const Scanner* scanning = nullptr;

  Impl() {
    compileContext = pcre2_compile_context_create(nullptr);
    pcre2_set_parens_nest_limit(compileContext, 2 * kMaxScannedCodePoints + 50);
    matchContext = pcre2_match_context_create(nullptr);
    matchData = pcre2_match_data_create(1, nullptr);
    jitStack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    pcre2_jit_stack_assign(matchContext, nullptr, jitStack);
    pcre2_set_callout(matchContext, &Impl::OnCallout, this);
  }

  ~Impl() {
    for (auto& s : scanners) pcre2_code_free(s.code);
    for (pcre2_code* c : wordCodes) pcre2_code_free(c);
    pcre2_match_data_free(matchData);
    pcre2_jit_stack_free(jitStack);
    pcre2_match_context_free(matchContext);
    pcre2_compile_context_free(compileContext);
  }

  static int OnCallout(pcre2_callout_block* block, void* data) {
    auto* self = static_cast<Impl*>(data);
    const auto& list = self->scanning->callouts;
    auto it = std::lower_bound(list.begin(), list.end(), std::pair<size_t, uint32_t>(block->pattern_position, 0));
    if (it != list.end() && it->first == block->pattern_position && !self->seen[it->second]) {
      self->seen[it->second] = 1;
      self->found.push_back(it->second);
    }
    return 1;  // go on backtracking: every listed word at every place is recorded
  }

  // A scanner for a run of words (in byte order, so that they share prefixes);
  // a run whose pattern is too large for the engine is split in two.
  void AddScanners(const std::vector<uint32_t>& run, std::vector<std::string>* problems) {
    if (run.empty()) return;
    TrieNode root;
    for (uint32_t w : run) {
      TrieNode* n = &root;
      for (std::string_view cp : codePoints[w]) n = n->Child(cp);
      n->word = static_cast<int>(w);
    }
    Scanner s;
    std::string pattern = "\\b";
    Emit(root, pattern, s.callouts);
    std::string error;
    s.code = Compile(pattern, compileContext, &error);
    if (s.code) {
      std::sort(s.callouts.begin(), s.callouts.end());
      scanners.push_back(std::move(s));
      return;
    }
    if (run.size() == 1) {
      if (problems) problems->push_back("listed word " + std::to_string(run[0] + 1) + " cannot be used: " + error);
      wordFailed[run[0]] = 1;
      return;
    }
    size_t half = run.size() / 2;
    AddScanners(std::vector<uint32_t>(run.begin(), run.begin() + half), problems);
    AddScanners(std::vector<uint32_t>(run.begin() + half, run.end()), problems);
  }

  pcre2_code* WordCode(uint32_t w) {
    if (wordFailed[w]) return nullptr;
    if (!wordCodes[w]) {
      std::string pattern = "\\b";
      for (std::string_view cp : codePoints[w]) AppendLiteral(pattern, cp);
      pattern += "\\b";
      wordCodes[w] = Compile(pattern, compileContext, nullptr);
      if (!wordCodes[w]) wordFailed[w] = 1;
    }
    return wordCodes[w];
  }

  // Every whole-word occurrence of word w in text (all found in text as given)
  // becomes the word's stars.
  std::string Mask(uint32_t w, const std::string& text) {
    pcre2_code* code = WordCode(w);
    if (!code) return text;
    std::string out;
    size_t copied = 0, offset = 0;
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    while (offset <= text.size()) {
      int rc = pcre2_match(code, subject, text.size(), offset, 0, matchData, matchContext);
      if (rc < 0) break;
      PCRE2_SIZE* ov = pcre2_get_ovector_pointer(matchData);
      if (ov[1] <= ov[0]) break;  // words are never empty; stay safe anyway
      out.append(text, copied, ov[0] - copied);
      out += stars[w];
      copied = offset = ov[1];
    }
    if (copied == 0 && out.empty()) return text;
    out.append(text, copied, std::string::npos);
    return out;
  }

  std::string Censor(const std::string& text) {
    if (words.empty()) return text;
    found.clear();
    bool scanFailed = false;
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    for (const Scanner& s : scanners) {
      scanning = &s;
      int rc = pcre2_match(s.code, subject, text.size(), 0, 0, matchData, matchContext);
      if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) scanFailed = true;  // e.g. out of stack: check word by word
    }
    scanning = nullptr;
    for (uint32_t w : found) seen[w] = 0;

    std::vector<uint32_t> candidates;
    if (scanFailed) {
      candidates.resize(words.size());
      std::iota(candidates.begin(), candidates.end(), 0u);
    } else {
      candidates = found;
      candidates.insert(candidates.end(), alwaysWords.begin(), alwaysWords.end());
      if (candidates.empty()) return text;
      // A mask can complete a listed word that holds "*" (masking never makes new
      // word boundaries, so no other word can appear that was not found).
      candidates.insert(candidates.end(), starWords.begin(), starWords.end());
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }
    std::string result = text;
    for (uint32_t w : candidates) result = Mask(w, result);
    return result;
  }
};

ChatWordFilter::ChatWordFilter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChatWordFilter::~ChatWordFilter() = default;

size_t ChatWordFilter::wordCount() const { return impl_->words.size(); }
size_t ChatWordFilter::scannerCount() const { return impl_->scanners.size(); }

std::string ChatWordFilter::Censor(const std::string& text) { return impl_->Censor(text); }

std::shared_ptr<ChatWordFilter> ChatWordFilter::Build(const std::vector<std::string>& list,
                                                      std::vector<std::string>* problems) {
  auto impl = std::make_unique<Impl>();
  std::unordered_set<std::string_view> unique;
  std::vector<std::string_view> cps;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& word = list[i];
    if (word.empty() || !unique.insert(word).second) continue;
    if (!SplitCodePoints(word, cps)) {
      if (problems) problems->push_back("listed word " + std::to_string(i + 1) + " is not UTF-8 text");
      continue;
    }
    impl->words.push_back(word);
  }
  const size_t n = impl->words.size();
  impl->codePoints.resize(n);
  impl->stars.resize(n);
  impl->wordCodes.assign(n, nullptr);
  impl->wordFailed.assign(n, 0);
  impl->seen.assign(n, 0);
  std::vector<uint32_t> scanned;
  for (uint32_t w = 0; w < n; ++w) {
    // Views into impl->words, which no longer changes.
    SplitCodePoints(impl->words[w], impl->codePoints[w]);
    impl->stars[w].assign(impl->codePoints[w].size(), '*');
    if (impl->words[w].find('*') != std::string::npos) impl->starWords.push_back(w);
    if (impl->codePoints[w].size() > kMaxScannedCodePoints) {
      impl->alwaysWords.push_back(w);
    } else {
      scanned.push_back(w);
    }
  }
  std::sort(scanned.begin(), scanned.end(),
            [&](uint32_t a, uint32_t b) { return impl->words[a] < impl->words[b]; });
  impl->AddScanners(scanned, problems);
  return std::shared_ptr<ChatWordFilter>(new ChatWordFilter(std::move(impl)));
}
