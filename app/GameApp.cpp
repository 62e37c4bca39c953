/*
 * Turns the command line into GameOptions and runs the whole game from them. ParseOptions collects
 * errors instead of stopping at the first, and Run prints them all and returns 2. Run then
 * prepares the data folder, script, settings, window, random seed and first scene in that order,
 * and steps the world until a signal, the frame limit, the script, the world or the window ends
 * the loop. A failed setup step, script or screenshot gives status 1.
 */
#include "app/GameApp.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "ads/StartHooks.h"
#include "engine/FramePacer.h"
#include "app/ScriptRunner.h"
#include "app/WindowFrontEnd.h"
#include "core/SaveManager.h"
#include "sdk/Analytics.h"
#include "core/Services.h"
#include "engine/Application.h"
#include "engine/audio/Audio.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/render/DesktopLinks.h"

namespace fs = std::filesystem;

namespace {
// A signal handler may do little more than write a volatile sig_atomic_t, so it only raises this
// flag and the frame loop checks it before each frame.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

bool ReadInt(const char* text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // strtol stops at the first character it cannot use: "12" ends at the terminator and passes,
  // while "12x" ends at the x and is refused.
  if (!end || *end != '\0') return false;
  out = static_cast<int>(v);
  return true;
}

bool LoadBuildScenes(engine::World& world) {
  std::string text;
  if (!engine::Resources::ReadAssetFile("scenes/build.json", text)) {
    engine::Log::Error("No build scene list (scenes/build.json)");
    return false;
  }
  try {
    auto j = engine::Json::parse(text);
    world.SetBuildScenes(j.at("scenes").get<std::vector<std::string>>());
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("The build scene list is unreadable: ") + e.what());
    return false;
  }
  // An empty list counts as a failure, because Run loads the scene at index 0.
  return !world.buildScenes().empty();
}
}  // namespace

GameOptions GameApp::ParseOptions(int argc, char** argv) {
  GameOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Taking the value moves i forward, so the loop does not read it as an option: with "--frames
    // 10" at 1 and 2, parsing goes on at 3. A missing value is recorded here, and the null result
    // tells the caller to leave its field alone.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        o.errors.push_back(std::string(name) + " needs a value");
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--data-dir") {
      if (auto* v = value("--data-dir")) o.dataDir = v;
    } else if (a == "--assets") {
      if (auto* v = value("--assets")) o.assetsDir = v;
    } else if (a == "--script") {
      if (auto* v = value("--script")) o.scriptPath = v;
    } else if (a == "--screenshot") {
      if (auto* v = value("--screenshot")) o.screenshotPath = v;
    } else if (a == "--frames") {
      // A null v has already been reported, so it adds no second error. Zero is accepted and runs
      // no frame at all; negative counts are refused because -1 stands for no limit.
      if (auto* v = value("--frames"); v && (!ReadInt(v, o.frames) || o.frames < 0))
        o.errors.push_back("--frames needs a number of frames");
    } else if (a == "--seed") {
      int seed = 0;
      if (auto* v = value("--seed")) {
        // The sign is checked before the cast, which would turn -1 into a huge unsigned seed.
        if (ReadInt(v, seed) && seed >= 0) {
          o.seed = static_cast<unsigned>(seed);
        } else {
          o.errors.push_back("--seed needs a number from 0 up");
        }
      }
    } else if (a == "--window-size") {
      if (auto* v = value("--window-size")) {
        // Both numbers must be read: "800x600" yields 2, "800" only 1. The width may already be
        // overwritten when the check fails, but the recorded error makes Run return before using
        // it.
        if (std::sscanf(v, "%dx%d", &o.windowWidth, &o.windowHeight) != 2 || o.windowWidth < 64 ||
            o.windowHeight < 64)
          o.errors.push_back("--window-size needs WIDTHxHEIGHT");
        o.windowSizeGiven = true;
      }
    } else {
      o.errors.push_back("unknown option " + a);
    }
  }
  return o;
}

std::string GameApp::HelpText() {
  return "Usage: game [options]\n"
         "  --headless           run without a window or sound device\n"
         "  --realtime           with --headless: keep to 60 frames a second of real time\n"
         "                       (game-time timers then match the server's clock)\n"
         "  --data-dir DIR       keep the save file and settings in DIR\n"
         "                       (default: " + DefaultDataDir() + ")\n"
         "  --assets DIR         read the game data from DIR\n"
         "  --frames N           run N frames, then exit\n"
         "  --script FILE        play a script of commands (wait, tap, dump-profile, quit...)\n"
         "  --screenshot FILE    write a PNG of the window at the end (window mode)\n"
         "  --window-size WxH    the window's size (default: as the last run left it, else 1280x720)\n"
         "  --seed N             the random seed (default: fresh from the system)\n"
         "  --help               show this text\n";
}

std::string GameApp::DefaultDataDir() {
  // A variable that is set but empty is treated like an unset one. With neither variable usable,
  // the folder is relative to the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/agents-vs-vorlin";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/agents-vs-vorlin";
  return "./data";
}

unsigned GameApp::StartSeed(const GameOptions& options) {
  // This tests whether a seed was given, not its value, so "--seed 0" is honoured.
  if (options.seed) return *options.seed;
  std::random_device entropy;
  return entropy();
}

int GameApp::Run(const GameOptions& options) {
  // Taken before anything else, so the first-frame time logged below covers the whole start-up.
  const double startedAt = engine::FramePacer::SteadySeconds();
  // Help is handled before the errors, so "--help" next to a bad option still prints the text and
  // returns 0.
  if (options.help) {
    std::printf("%s", HelpText().c_str());
    return 0;
  }
  if (!options.errors.empty()) {
    for (auto& e : options.errors) std::fprintf(stderr, "game: %s\n", e.c_str());
    std::fprintf(stderr, "%s", HelpText().c_str());
    return 2;
  }
  engine::Log::AddSink(std::make_shared<engine::StdoutLogSink>());
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  if (!options.assetsDir.empty()) engine::Resources::SetAssetsRoot(options.assetsDir);
  std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  // The error code is tested and not the return value, because create_directories also returns
  // false when the folder already exists.
  if (ec) {
    engine::Log::Error("The data folder '" + dataDir + "' cannot be created: " + ec.message());
    return 1;
  }

  ScriptRunner script;
  // The script is loaded before the window opens, so an unreadable one ends the run without a
  // window appearing.
  if (!options.scriptPath.empty() && !script.LoadFile(options.scriptPath)) return 1;
  if (options.realtime && !options.headless) {
    engine::Log::Warning("--realtime paces headless runs; the window keeps its own frame rate");
  }
  if (options.headless && !options.screenshotPath.empty()) {
    engine::Log::Error("--screenshot needs the window; it is ignored with --headless");
  }

  int status = 0;
  {
    // The world lives in this inner block so that it is destroyed before the final flush and the
    // wait for workers. The window is declared after it and is therefore destroyed first.
    engine::World world;
    // The settings first: the window opens as the player left it.
    engine::Settings::Load(engine::Resources::AssetsRoot(), dataDir);
    // The window opens before the first scene, so the screen size is known from the start.
    std::unique_ptr<WindowFrontEnd> window;
    if (!options.headless) {
      window = WindowFrontEnd::Open(options.windowWidth, options.windowHeight, options.windowSizeGiven);
      if (!window) return 1;
    } else {
      engine::Audio::SetMixWithoutDevice(false);  // no device, nobody listens
    }
    // Links open with the desktop's opener in the window; headless they are only recorded.
    engine::Application::SetUrlHandler(window ? engine::Application::UrlHandler(engine::render::OpenLinkOnDesktop)
                                              : engine::Application::RecordingUrlHandler());
    world.persistentDataPath = dataDir;
    unsigned seed = StartSeed(options);
    // Seeding comes before the scene load, so numbers drawn from engine::Random while loading
    // already follow the seed.
    engine::Random::InitState(seed);
    engine::Log::Info("Random seed " + std::to_string(seed));
    if (!LoadBuildScenes(world) || !world.LoadSceneImmediate(world.buildScenes()[0])) return 1;
    // Region lookup, consent, ads, analytics. The window shows the ads a player
    // sees; a script cannot close them, so in a scripted run they close by themselves.
    GameStartHooks::Run(window != nullptr, !window || !options.scriptPath.empty());

    const float frameTime = 1.f / 60.f;
    std::optional<engine::FramePacer> pacer;
    // Without --realtime a headless run has no pacer and goes as fast as it can, yet each step
    // still advances the world by 1/60 of a second.
    if (options.headless && options.realtime) pacer.emplace(frameTime);
    for (int frame = 0; !gStop; ++frame) {
      // With "--frames 3" the frames 0, 1 and 2 run and the loop stops at 3.
      if (options.frames >= 0 && frame >= options.frames) break;
      script.Tick();
      if (script.quitRequested() || world.quitRequested) break;
      // The end of the script ends the run only when no frame count was given; otherwise the
      // remaining frames are still played.
      if (!options.scriptPath.empty() && script.finished() && options.frames < 0) break;
      if (window) {
        if (!window->PumpEvents()) break;
        world.Step(window->FrameTime());
        window->Present(world);
      } else {
        world.Step(frameTime);
        if (pacer) pacer->EndFrame();
      }
      if (frame == 0) {
        // How long the player waits for the game: start-up to the first frame shown.
        double ms = (engine::FramePacer::SteadySeconds() - startedAt) * 1000;
        engine::Log::Info(engine::Cat("First frame after ", engine::ToText(std::round(ms * 10) / 10), " ms"));
      }
    }
    // The picture is taken after the loop but inside the block, while the window and the world
    // still exist.
    if (window && !options.screenshotPath.empty() && !window->Screenshot(world, options.screenshotPath)) status = 1;
    if (script.failed()) status = 1;
    SaveManager::Flush();
    Services::ResetAll();
    engine::Application::SetUrlHandler(nullptr);
  }
  // This second flush picks up saves requested after the first one, while the services and the
  // world were being taken down.
  SaveManager::Flush();
  // Background work of the platform stand-ins ends before the process does.
  sdk::analytics::App::WaitForWorkers();
  return status;
}
