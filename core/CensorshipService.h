#pragma once
// The chat word list and the masking of listed words.

#include <memory>
#include <string>

#include "core/HttpService.h"
#include "core/Services.h"

class CensorshipService : public IService {
 public:
  CensorshipService(std::shared_ptr<HttpService> httpService, std::string blackListPath);
  std::shared_ptr<HttpService> httpService;
};
