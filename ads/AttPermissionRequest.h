#pragma once
// The tracking-permission request of another platform: nothing to ask here.

class AttPermissionRequest {
 public:
  static void Init() {}
  static void OnRequestCompleted(int status) {}
};
