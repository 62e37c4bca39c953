#include "core/AudioService.h"

AudioService::AudioService(std::shared_ptr<engine::AudioMixer> m) : mixer(std::move(m)) {}
