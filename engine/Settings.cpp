/*
 * Keeps one process-wide table of settings under flat key names and answers typed reads from it.
 * Load fills the table from the asset file and then the user's file, Set and Keep change single
 * keys, and the typed getters go through Lookup, which asks the environment before the table. One
 * mutex guards both the table and the remembered path of the user's file.
 */
#include "engine/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "engine/Log.h"

namespace engine {

namespace {
std::mutex m;
nlohmann::json& Values() {
  static nlohmann::json values = nlohmann::json::object();
  return values;
}
std::string& UserFile() {
  static std::string path;
  return path;
}

// The caller must hold m. Top-level members replace earlier ones whole, so a nested object in the
// user's file takes the place of the asset file's object and is not blended with it. Parsing ends
// before the first member is copied, so a broken file adds nothing.
void Merge(const std::string& path, bool required) {
  std::ifstream in(path);
  if (!in) {
    if (required) Log::Warning("Settings file '" + path + "' not found");
    return;
  }
  try {
    nlohmann::json j = nlohmann::json::parse(in);
    if (!j.is_object()) throw std::runtime_error("not an object");
    for (auto it = j.begin(); it != j.end(); ++it) Values()[it.key()] = it.value();
  } catch (const std::exception& e) {
    Log::Error("Settings file '" + path + "' is unreadable: " + e.what());
  }
}

// The stored value, with the environment taking precedence.
nlohmann::json Lookup(std::string_view key) {
  // An environment value arrives as a string, which is why the numeric and boolean getters parse
  // strings as well.
  if (const char* env = std::getenv(Settings::EnvironmentName(key).c_str())) return std::string(env);
  std::lock_guard lock(m);
  auto it = Values().find(std::string(key));
  return it == Values().end() ? nlohmann::json() : *it;
}
}  // namespace

std::string Settings::EnvironmentName(std::string_view key) {
  std::string name = "GAME_";
  for (char c : key) {
    // Both signs become an underscore, so "net.port" and "net-port" share GAME_NET_PORT.
    if (c == '.' || c == '-') {
      name += '_';
    } else {
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return name;
}

void Settings::Load(const std::string& assetsRoot, const std::string& dataDir) {
  std::lock_guard lock(m);
  Values() = nlohmann::json::object();
  Merge(assetsRoot + "/settings.json", true);
  UserFile() = dataDir.empty() ? std::string() : dataDir + "/settings.json";
  if (!dataDir.empty()) Merge(UserFile(), false);
}

void Settings::Keep(std::string_view key, nlohmann::json value) {
  Set(key, value);
  std::string path;
  {
    // Set has released m by now, as it must, since the mutex is not recursive. The path is copied
    // under a fresh lock and the file work below runs without it.
    std::lock_guard lock(m);
    path = UserFile();
  }
  if (path.empty()) return;
  nlohmann::json user = nlohmann::json::object();
  if (std::ifstream in(path); in) {
    try {
      user = nlohmann::json::parse(in);
      if (!user.is_object()) throw std::runtime_error("not an object");
    } catch (const std::exception& e) {
      Log::Error("Settings file '" + path + "' is unreadable (" + e.what() + "); " + std::string(key) +
                 " is not kept in it");
      return;
    }
  }
  user[std::string(key)] = std::move(value);
  // Written beside it and renamed over it, so a failed write never leaves half a file.
  std::string temp = path + ".new";
  {
    // The inner scope closes the stream before the rename.
    std::ofstream out(temp, std::ios::trunc);
    out << user.dump(2) << "\n";
    if (!out) {
      Log::Error("Settings file '" + temp + "' cannot be written; " + std::string(key) + " is not kept");
      return;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    Log::Error("Settings file '" + path + "' cannot be replaced; " + std::string(key) + " is not kept");
    std::remove(temp.c_str());
  }
}

std::string Settings::GetString(std::string_view key, const std::string& fallback) {
  auto v = Lookup(key);
  if (v.is_string()) return v.get<std::string>();
  // Numbers and booleans come back as their JSON text: 5 gives "5", true gives "true".
  if (v.is_number() || v.is_boolean()) return v.dump();
  return fallback;
}

int Settings::GetInt(std::string_view key, int fallback) {
  auto v = Lookup(key);
  // stoi accepts a leading number, so "12px" gives 12; text without one, or out of range, throws
  // and ends in the fallback. A JSON 2.7 is cut to 2.
  try {
    if (v.is_number()) return v.get<int>();
    if (v.is_string()) return std::stoi(v.get<std::string>());
  } catch (...) {
  }
  return fallback;
}

float Settings::GetFloat(std::string_view key, float fallback) {
  auto v = Lookup(key);
  try {
    if (v.is_number()) return v.get<float>();
    if (v.is_string()) return std::stof(v.get<std::string>());
  } catch (...) {
  }
  return fallback;
}

bool Settings::GetBool(std::string_view key, bool fallback) {
  auto v = Lookup(key);
  if (v.is_boolean()) return v.get<bool>();
  // Other strings read as false, not as the fallback.
  if (v.is_string()) return v.get<std::string>() == "true" || v.get<std::string>() == "1";
  if (v.is_number()) return v.get<double>() != 0;
  return fallback;
}

// A key stored as null counts as absent.
bool Settings::Has(std::string_view key) { return !Lookup(key).is_null(); }

void Settings::Set(std::string_view key, nlohmann::json value) {
  std::lock_guard lock(m);
  Values()[std::string(key)] = std::move(value);
}

void Settings::Reset() {
  std::lock_guard lock(m);
  Values() = nlohmann::json::object();
  UserFile().clear();
}

}  // namespace engine
