// The save reader against the tree reader it replaced: the same profile, the
// same outcome and the same log lines, save after save, for written profiles,
// damaged and edited texts, and thousands of mutations of them.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/SaveFormat.h"
#include "tests/core/CoreFixture.h"
#include "tests/core/SaveReaderComparison.h"

namespace {

// One random change in the way damage or a hand edit makes them: a byte
// changed, a piece cut out or repeated, a token put in, the text cut short.
std::string Mutate(std::string text, std::mt19937& random) {
  static const std::vector<std::string> tokens = {
      "null", "true", "false", "0", "-0", "1.5", "1e39", "-1e-50", "18446744073709551616", "777.0", "\"x\"",
      "\"\\u00e9\"", "\"\\ud800\"", "{", "}", "[", "]", ",", ":", " ", "\"cash\":", "\"playerData\":",
      "\"AgentData\":[", "\"enemyCount\":", "\\", "\"", "\xC3\xA9", "\xFF"};
  auto at = [&](std::size_t size) { return size ? std::uniform_int_distribution<std::size_t>(0, size - 1)(random) : 0; };
  switch (std::uniform_int_distribution<int>(0, 4)(random)) {
    case 0:
      if (!text.empty()) text[at(text.size())] = static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7e)(random));
      break;
    case 1: {
      std::size_t from = at(text.size());
      text.erase(from, std::uniform_int_distribution<std::size_t>(1, 12)(random));
      break;
    }
    case 2: {
      std::size_t from = at(text.size());
      std::string piece = text.substr(from, std::uniform_int_distribution<std::size_t>(1, 40)(random));
      text.insert(at(text.size() + 1), piece);
      break;
    }
    case 3: text.insert(at(text.size() + 1), tokens[at(tokens.size())]); break;
    default: text.resize(at(text.size() + 1)); break;
  }
  return text;
}

}  // namespace

class SaveReaderDifferentialTest : public CoreFixture {};

TEST_F(SaveReaderDifferentialTest, ReadsEverySampleSaveAsTheTreeReaderDid) {
  for (const std::string& text : save_reader_comparison::SampleTexts()) {
    EXPECT_EQ(save_reader_comparison::Differences(text), "") << "text: " << text.substr(0, 300);
  }
  // A player deep in both campaigns.
  Data d = Data::FirstStart();
  for (int i = 0; i < 5000; ++i) {
    d.agentMissionData->push_back({"Map_Canyon", i, 3 + i / 250, 30 + i, i < 1200, i % 2 == 0, i % 10 == 0 && i > 0});
    d.vorlinMissionData->push_back({"Map_Dunes", i, 3 + i / 250, 30 + i, i < 400, i % 10 == 0});
  }
  EXPECT_EQ(save_reader_comparison::Differences(save_format::ToJson(d)), "");
}

TEST_F(SaveReaderDifferentialTest, ReadsMutatedSavesAsTheTreeReaderDid) {
  // Small saves only, so that each mutation lands somewhere that matters.
  std::vector<std::string> bases;
  for (const std::string& text : save_reader_comparison::SampleTexts()) {
    if (text.size() < 2000) bases.push_back(text);
  }
  std::mt19937 random(15);
  int differing = 0;
  for (int round = 0; round < 20000 && differing < 5; ++round) {
    std::string text = bases[round % bases.size()];
    int changes = std::uniform_int_distribution<int>(1, 3)(random);
    for (int i = 0; i < changes; ++i) text = Mutate(text, random);
    std::string differences = save_reader_comparison::Differences(text);
    if (!differences.empty()) ++differing;
    EXPECT_EQ(differences, "") << "round " << round << ", text: " << text;
  }
}
