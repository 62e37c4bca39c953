/*
 * Turns a character catalogue into the JSON of a complete scene tree, which a test can spawn and
 * then search by path. One function makes a catalogue entry, and the other derives from each entry
 * a card, a roster row and a showcase that share its name, then adds the components that refer to
 * them by path. The same tree serves both factions, with a flag choosing the component types and
 * key names. Nothing is spawned or stored here.
 */
#pragma once
// A faction's workshop as the menu scene has it, for the shop tests: the shop
// manager with its panel (one card per catalogue entry), the roster panel with
// one row and one showcase per entry, and the upgrade panel.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace workshops {

using nlohmann::json;

// The visible name differs from the key, "A" becoming "A X", so a test can tell which of the two a
// label shows. The upgrade price and the stats are the same for every character.
inline json Character(const std::string& name, int price, bool grantedFree = false) {
  return {{"name", name},        {"visualName", name + " X"}, {"priceCash", price}, {"GrantedFree", grantedFree},
          {"UpgradePrice", 100}, {"Damage", 25},              {"Health", 15},       {"Level", 1}};
}

// The workshop under `root`.
inline json Workshop(const std::string& root, bool agent, const std::vector<json>& catalogue) {
  // With the root "W", "Shop/A" becomes "W/Shop/A".
  auto p = [&](const std::string& path) { return root + "/" + path; };
  json cards = json::array(), rows = json::array(), items = json::array(), ownItems = json::array(),
       showcases = json::array(), showcaseRefs = json::array();
  // One pass fills all the arrays, so index i means the same character in each. Names must be
  // unique, because the paths are built from them.
  for (const json& c : catalogue) {
    std::string n = c["name"];
    cards.push_back({{"name", n}});
    items.push_back({{"card", p("Shop/" + n)}, {"name", n}});
    // A row starts locked, with its button off and "Open" hidden. The "?" shows whether a level
    // has been written.
    rows.push_back({{"name", n},
                    {"components", {{{"type", "Button"}, {"interactable", false}}}},
                    {"children", {{{"name", "Locked"}}, {{"name", "Open"}, {"active", false}},
                                  {{"name", "Level"}, {"components", {{{"type", "Text"}, {"text", "?"}}}}}}}});
    ownItems.push_back({{"name", n}, {"close", p("Roster/" + n + "/Locked")}, {"open", p("Roster/" + n + "/Open")},
                        {"button", p("Roster/" + n)}, {"levelText", p("Roster/" + n + "/Level")}});
    showcases.push_back({{"name", n},
                         {"active", false},
                         {"components", {{{"type", agent ? "AgentShowCase" : "VorlinShowCase"}, {"playerName", n}}}}});
    showcaseRefs.push_back(p("Stage/" + n));
  }
  auto label = [](const char* name) { return json{{"name", name}, {"components", {{{"type", "Text"}}}}}; };
  // The prefix of the keys that differ by faction, as in "agentShopView" and "vorlinShopView".
  std::string f = agent ? "agent" : "vorlin";
  json manager = {{"type", agent ? "AgentsShopManager" : "VorlinShopManager"},
                  {"characters", catalogue},
                  {f + "ShopView", p("Shop")}};
  json upgrade = {{"type", agent ? "AgentUpgradeView" : "VorlinUpgradeView"},
                  {f + "name", p("Upgrade/Name")},
                  {"price", p("Upgrade/Price")},
                  {"damage", p("Upgrade/Damage")},
                  {"health", p("Upgrade/Health")},
                  {"currentLevel", p("Upgrade/Level")},
                  {"mainpage", p("Main")},
                  {"panelUpgrade", p("Upgrade")},
                  {"panelInventory", p("Roster")}};
  // The upgrade view is referred to by the root itself, since that component sits there and not on
  // the "Upgrade" panel.
  json roster = {{"type", agent ? "AgentsInventoryView" : "VorlinInventoryView"},
                 {"ShopItems", ownItems},
                 {agent ? "Agents" : "Vorlinsts", showcaseRefs},
                 {f + "UpgradeView", root},
                 {"panelUpgrade", p("Upgrade")},
                 {"panelInventory", p("Roster")}};
  // The manager and the upgrade view sit on the root, which stays active while the panels below it
  // are hidden.
  return {{"name", root},
          {"components", {manager, upgrade}},
          {"children",
           {{{"name", "Main"}, {"active", false}},
            {{"name", "Shop"}, {"components", {{{"type", agent ? "AgentShopView" : "VorlinShopView"}, {"ShopItems", items}}}},
             {"children", cards}},
            {{"name", "Roster"}, {"active", false}, {"components", {roster}}, {"children", rows}},
            {{"name", "Upgrade"},
             {"active", false},
             {"children", {label("Name"), label("Price"), label("Damage"), label("Health"), label("Level")}}},
            {{"name", "Stage"}, {"children", showcases}}}}};
}

}  // namespace workshops
