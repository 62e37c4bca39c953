#include "core/CensorshipService.h"

CensorshipService::CensorshipService(std::shared_ptr<HttpService> http, std::string)
    : httpService(std::move(http)) {}
