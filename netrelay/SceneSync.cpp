/*
 * Static forwards to the process's default client; no load state is kept here, so all callers see
 * the same load.
 */
#include "netrelay/SceneSync.h"

#include "netrelay/Network.h"

namespace netrelay {

bool SceneSync::LoadLevel(const std::string& sceneName) { return Network::DefaultClient().LoadLevel(sceneName); }
float SceneSync::LevelLoadingProgress() { return Network::DefaultClient().LevelLoadingProgress(); }
bool SceneSync::LevelLoadFailed() { return Network::DefaultClient().LevelLoadFailed(); }

}  // namespace netrelay
