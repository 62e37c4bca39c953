/*
 * Stores the shared HTTP service and a copy of the player data; UserId starts empty, so a new
 * service reports not logged in.
 */
#include "core/UserProfileService.h"

UserProfileService::UserProfileService(std::shared_ptr<HttpService> http, const PlayerData& data)
    : httpService(std::move(http)), playerData(data) {}

UserProfileService::AuthenticationValues UserProfileService::GetNetworkAuthValues() { return {"123"}; }
