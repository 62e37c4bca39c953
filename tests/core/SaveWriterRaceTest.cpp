// The main thread and the save writer side by side: the main thread saves,
// buys, settles and reads how the writes go in every frame while the writer
// turns one copy after another into the file (some writes failing), for long
// enough that whatever the two share outside the writer's lock is touched by
// both at the same moment many times. Under ThreadSanitizer any such sharing
// is reported on every run; without it the test still checks that the file
// ends up holding the profile, every coin paid with its shield or returned.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/Gains.h"
#include "core/Player.h"
#include "core/SaveManager.h"
#include "tests/core/CoreFixture.h"

class SaveWriterRaceTest : public CoreFixture {};

TEST_F(SaveWriterRaceTest, MainThreadSavesAndTheWriterShareOnlyWhatTheyLock) {
  Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]}])");
  Player& p = *Player::instance;
  auto toastHook = Player::ShowToast;
  Player::ShowToast = [](const std::string&) -> std::function<Player::ToastState()> {
    return [] { return Player::ToastState::Seen; };
  };
  std::atomic<int> writes{0}, failures{0};
  SaveManager::Flush();  // the writer is idle while its hook changes
  SaveManager::afterWriteForTests = [&](bool ok) {
    ++writes;
    if (!ok) ++failures;
  };
  int& shields = p.data.boosters.shieldBooster;
  auto shield = [&] {
    shields += 1;
    return [&] { shields -= 1; };
  };
  p.data.playerData.cash = 1'000'000;
  std::vector<SaveTicket> open;
  // Until the writer has finished 300 writes, each one overlapped by the main
  // thread's work: a frame at a time, never waiting for the writer.
  for (int frame = 0; writes < 300 && frame < 1'000'000; ++frame) {
    SaveManager::diskFullForTests = (frame / 97) % 3 == 2;  // runs of failed writes between good ones
    Gains::AddCapped(p.data.playerData.experienceCurrent, 1);
    open.push_back(p.SaveAll());
    if (frame % 5 == 0) p.TryToBuy(1, shield);
    std::erase_if(open, [](const SaveTicket& t) { return t.Outcome().has_value(); });
    SaveManager::Writes();
    world->StepFrames(1);  // the profile settles purchases, tries failed saves again, tells the player
  }
  SaveManager::diskFullForTests = false;
  EXPECT_GE(writes, 300);
  EXPECT_GT(failures, 0);
  EXPECT_LT(failures, writes);
  // Settled: the file holds the profile as it stands.
  ASSERT_TRUE(world->StepUntil(
      [] {
        SaveManager::Flush();
        return !SaveManager::Writes().lastFailed;
      },
      60 * 60));
  world->StepFrames(1);
  SaveManager::Flush();
  SaveManager::afterWriteForTests = nullptr;
  Player::ShowToast = toastHook;
  Data onDisk = SaveManager::LoadData();
  EXPECT_EQ(onDisk.playerData.cash, p.data.playerData.cash);
  EXPECT_EQ(onDisk.boosters.shieldBooster, shields);
  EXPECT_EQ(onDisk.playerData.cash + onDisk.boosters.shieldBooster, 1'000'000);
}
