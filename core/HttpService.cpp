#include "core/HttpService.h"

HttpService::HttpService() = default;
