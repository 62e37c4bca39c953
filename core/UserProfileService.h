#pragma once
// A profile service the game declares but never builds or registers: looking
// it up in the registry gives nothing.

#include <memory>
#include <string>

#include "core/HttpService.h"
#include "core/SaveRecords.h"
#include "core/Services.h"

class UserProfileService : public IService {
 public:
  // What the multiplayer service's authentication carries.
  struct AuthenticationValues {
    std::string UserId;
  };

  UserProfileService(std::shared_ptr<HttpService> httpService, const PlayerData& playerData);

  bool IsLoggedIn() const { return !UserId.empty(); }
  // Fixed values: the user id "123".
  static AuthenticationValues GetNetworkAuthValues();

  std::string UserId;
  std::shared_ptr<HttpService> httpService;
  PlayerData playerData;  // a copy: the service never outlives the profile's data safely otherwise
};
