/*
 * Assembles a whole menu scene from JSON text and gives tests the means to drive it and read it
 * back. SetUp leaves an empty world holding one player, whose data `profile` points at; a test
 * edits that data, calls SpawnMenu and then steps the frames itself, so the menu starts with the
 * values the test chose. Page and Slider produce the repeated parts of the JSON. Components there
 * refer to each other by path, so a renamed node needs its reference strings changed too.
 */
#pragma once
// A world with a profile and a small menu scene of our own: the menu view with
// its three pages and popups, a toast banner, the status line and one button
// that waits for the connection, the Agent menu with its coin label and
// not-enough-coins panel. Objects are found by path ("Canvas/Status").

#include <string>

#include "core/Player.h"
#include "core/SaveManager.h"
#include "core/Services.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "engine/Transform.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "menus/AgentMenuManager.h"
#include "menus/FactionMenuLinks.h"
#include "menus/MenuView.h"
#include "tests/support/TestWorld.h"
#include "ui_kit/BasePopupUI.h"

class MenuSceneWorld : public testing_support::TestWorld {
 protected:
  // The base goes first because the following lines already use `world`. A derived fixture that
  // overrides SetUp must call this one before it touches `profile`.
  void SetUp() override {
    TestWorld::SetUp();
    UseTestAssets();
    engine::Settings::Set("onlineServices.delayFrames", 0);
    // The build list below names Main, so an asset of that name is written first. It holds no
    // objects; the tests spawn their own.
    WriteAsset("scenes/Main.json", R"({"objects": []})");
    world->SetBuildScenes({"Main"});
    // The listener volume is static and outlives a world, so it is set to 1 both before and after
    // a test; otherwise a changed value would leak into the next one.
    engine::AudioListener::volume = 1;
    Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]}])");
    // Player::instance can be read right after the spawn, with no frame stepped in between.
    profile = Player::instance.get();
  }
  // Flushes twice: first to finish the saves of the test while its world still exists, then again
  // for saves that the destruction of the world may cause. Services and settings are reset only
  // afterwards, so components can still reach them while they are destroyed.
  void TearDown() override {
    SaveManager::Flush();
    world.reset();
    SaveManager::Flush();
    Services::ResetAll();
    engine::Audio::Reset();
    engine::Settings::Reset();
    engine::AudioListener::volume = 1;
    TestWorld::TearDown();
  }

  // The menu scene of the fixture; the extras are added to the view's and
  // the Agent menu's fields.
  // `objects` are more nodes of the same document.
  void SpawnMenu(const std::string& menuViewExtra = "", const std::string& agentExtra = "",
                 const std::string& objects = "") {
    // The raw string is cut wherever generated text goes in. `menuViewExtra` and `agentExtra` land
    // directly after the last field of their component, so a non-empty one must begin with a
    // comma, as in `, "requiredNonEmptyNickname": true`. `objects` gets its comma here and must
    // come without one. Status, Preview and Coins start as "?", so another text read back was
    // written by a component.
    Spawn(std::string(R"([
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Status", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "?"}]},
        {"name": "Preview", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "?"}]},
        {"name": "Coins", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "?"},
                                          {"type": "BankUpdater", "bankText": "Canvas/Coins"}]},
        {"name": "Online", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
                                           {"type": "LoadingIndicatorButton"}]},
        {"name": "Toast", "components": [{"type": "RectTransform"},
          {"type": "NotificationView", "notifyText": "Canvas/Toast/Message", "showedAnchoredPos": [0, -40],
           "hidedAnchoredPos": [0, 200], "secondsForShow": 0.2, "secondsStay": 1, "secondsForHide": 0.2}],
         "children": [{"name": "Message", "components": [{"type": "RectTransform"}, {"type": "Text", "text": ""}]}]},
        )") + Page("Main", "MainMenuPage", "[-2000, 0]") + "," + Page("Workshop", "WorkshopPage", "[2000, 0]") + "," +
          Page("Pass", "VorlinPassPage", "[0, -2000]") + R"(,
        {"name": "MapPopup", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"},
          {"type": "UIPopups::FadePopupUI", "targetCanvasGroup": "Canvas/MapPopup"}]},
        {"name": "Rooms", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"},
          {"type": "UIPopups::FadePopupUI", "targetCanvasGroup": "Canvas/Rooms"}]},
        {"name": "Nickname", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"},
          {"type": "SetNicknamePopup", "targetCanvasGroup": "Canvas/Nickname", "inputNickname": "Canvas/Nickname/Input",
           "loadingIndicatorButton": "Canvas/Nickname/Save"}],
         "children": [
           {"name": "Input", "components": [{"type": "RectTransform"}, {"type": "InputField"}]},
           {"name": "Save", "components": [{"type": "RectTransform"}, {"type": "Button",
              "onClick": [{"target": "Canvas/Nickname", "type": "SetNicknamePopup", "method": "SaveNewNickname"}]},
              {"type": "LoadingIndicatorButton"}]}]},
        {"name": "Settings", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"},
          {"type": "SettingsView", "targetCanvasGroup": "Canvas/Settings",
           "soundInput": "Canvas/Settings/Sound", "sensivityInput": "Canvas/Settings/Look",
           "voiceChatInput": "Canvas/Settings/Voice", "microInput": "Canvas/Settings/Micro",
           "soundPercentText": "Canvas/Settings/SoundText", "sensivityPercentText": "Canvas/Settings/LookText",
           "voiceChatPercentText": "Canvas/Settings/VoiceText", "microPercentText": "Canvas/Settings/MicroText"}],
         "children": [)" +
          Slider("Sound") + "," + Slider("Look", 2) + "," + Slider("Voice") + "," + Slider("Micro", 2) + R"(]},
        {"name": "NoMoney", "active": false, "components": [{"type": "RectTransform"}]}]},
      {"name": "Menu", "components": [{"type": "MenuView", "connectingStatus": "Canvas/Status",
        "buttonsAffectedByConnection": ["Canvas/Online"], "modeScenePopup": "Canvas/MapPopup",
        "popupRoomJoining": "Canvas/Rooms", "popupSetNickname": "Canvas/Nickname", "popupSettings": "Canvas/Settings",
        "mainMenuPage": "Canvas/Main", "workshopPage": "Canvas/Workshop", "passPage": "Canvas/Pass",
        "textNicknamePreview": "Canvas/Preview", "defaultNicknamePreview": "NO NAME",
        "notificationView": "Canvas/Toast")" +
          menuViewExtra + R"(}]},
      {"name": "AgentMenu", "components": [{"type": "AgentMenuManager", "BankUpdater": ["Canvas/Coins"],
        "popupRoomJoining": "Canvas/Rooms", "popupSetNickname": "Canvas/Nickname",
        "textNicknamePreview": "Canvas/Preview", "defaultNicknamePreview": "NO NAME",
        "connectingStatus": "Canvas/Status", "buttonsAffectedByConnection": ["Canvas/Online"],
        "notificationView": "Canvas/Toast", "notmoneypanel": "Canvas/NoMoney")" +
          agentExtra + R"(}]})" + (objects.empty() ? "" : "," + objects) + R"(
    ])");
  }
  // Destroys the roots (at the end of the next frame).
  void Remove(std::initializer_list<const char*> roots) {
    // A name that is not found is skipped. Pointers that a test took from these roots are stale
    // after the call.
    for (const char* root : roots) {
      if (engine::GameObject* o = FindAny(root)) engine::Destroy(o);
    }
    // Destruction is deferred, so a frame has to pass before the caller spawns the same names
    // again.
    world->Step(1.f / 60);
  }

  // JSON for one inactive page that slides between (0, 0) and `hidden`, itself JSON text such as
  // "[-2000, 0]". The rect path is fixed to Canvas/<name>, so the node must be a direct child of
  // Canvas. Opening lasts 0.1 + 0.3 = 0.4 s; longer values here need longer waits in the tests.
  static std::string Page(const std::string& name, const std::string& type, const std::string& hidden) {
    return R"({"name": ")" + name + R"(", "active": false, "components": [{"type": "RectTransform"}, {"type": ")" +
           type + R"(", "animations": [{"rect": "Canvas/)" + name + R"(", "showedPosition": [0, 0], "hidedPosition": )" +
           hidden + R"(, "durationShow": 0.3, "durationHide": 0.2, "animationDelay": 0.1, "animationEase": "OutQuad"}]}]})";
  }
  // Returns two sibling nodes joined by a comma: Slider("Look", 2) gives Look and its label
  // LookText, the names that the SettingsView fields refer to. A change of value calls
  // UpdatePercents on Canvas/Settings, so both nodes belong among its children.
  static std::string Slider(const std::string& name, float max = 1) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform"}, {"type": "Slider", "maxValue": )" +
           engine::ToText(max) + R"(, "onValueChanged": [{"target": "Canvas/Settings", "type": "SettingsView",
           "method": "UpdatePercents"}]}]},
           {"name": ")" + name + R"(Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]})";
  }

  // An object by its path from a root, active or not.
  engine::GameObject* FindAny(const std::string& path) const {
    // "Canvas/Nickname/Save" is split into the root name "Canvas" and the rest "Nickname/Save".
    // Without a slash `find` gives npos, and substr(0, npos) keeps the whole path as the root
    // name.
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (auto& o : world->objects()) {
      // Only live roots count. Skipping those already marked for destruction keeps a scene on its
      // way out from hiding a new one of the same name.
      if (!o->IsAlive() || o->IsDestroyRequested() || o->transform()->parent() || o->name != first) continue;
      if (slash == std::string::npos) return o.get();
      // If the rest of the path is missing under this root, the loop goes on to the next root with
      // that name.
      if (engine::Transform* t = o->transform()->Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
  }
  // Null when the path leads nowhere and also when the object lacks the component. A base type may
  // be asked for, as in Get<BasePageView> on the main page.
  template <class T>
  T* Get(const std::string& path) const {
    engine::GameObject* o = FindAny(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  // A missing label yields a text with its path, so a failed comparison says what was not found
  // instead of crashing.
  std::string TextAt(const std::string& path) const {
    auto* t = Get<engine::Text>(path);
    return t ? t->text : "<missing " + path + ">";
  }
  // The path must lead to an object with a RectTransform; unlike TextAt this has no fallback.
  engine::Vector2 PosOf(const std::string& path) const { return Get<engine::RectTransform>(path)->anchoredPosition; }
  // True only if the object and its parents are active. A missing object also gives false, so a
  // false result does not prove that the path exists.
  bool Active(const std::string& path) const {
    engine::GameObject* o = world->Find(path);
    return o && o->activeInHierarchy();
  }
  // Matches part of an entry and looks through the whole log, so a line written earlier in the
  // test satisfies a later check too.
  bool Logged(const std::string& text) const {
    for (auto& e : log->Entries()) {
      if (e.text.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The profile as the save file holds it now.
  Data Saved() const {
    // Without the flush LoadData could read a file older than the profile in memory.
    SaveManager::Flush();
    return SaveManager::LoadData();
  }

  // Not owned here: it points into the Player object and is not cleared with it, so a test that
  // destroys the player must not use it afterwards.
  Player* profile = nullptr;
};
