#pragma once
// Wraps the one HTTP client of the run.

#include "core/Services.h"

class HttpService : public IService {
 public:
  HttpService();
};
