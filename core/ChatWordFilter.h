#pragma once
// Masks listed words in chat text: every occurrence of a listed word that stands
// as a whole word, in any letter case (Unicode-aware), becomes as many "*" as the
// word has characters. Words apply one after another in list order, each to the
// text the earlier ones left.
//
// Built once per list (off the main thread: compiling is the costly part). A
// text is first scanned for every listed word at once; only the words found
// (and words holding "*", which an earlier mask could complete) are then applied
// in order, so a text without listed words costs one scan.

#include <memory>
#include <string>
#include <vector>

class ChatWordFilter {
 public:
  // words in list order; empty words and repeats are skipped. Words that cannot
  // be used (not UTF-8 text) are left out and described in problems.
  static std::shared_ptr<ChatWordFilter> Build(const std::vector<std::string>& words,
                                               std::vector<std::string>* problems = nullptr);
  ~ChatWordFilter();
  ChatWordFilter(const ChatWordFilter&) = delete;
  ChatWordFilter& operator=(const ChatWordFilter&) = delete;

  // One caller at a time (the main thread): the filter keeps scratch state.
  std::string Censor(const std::string& text);
  size_t wordCount() const;
  size_t scannerCount() const;  // patterns the whole list is scanned with

 private:
  struct Impl;
  explicit ChatWordFilter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
