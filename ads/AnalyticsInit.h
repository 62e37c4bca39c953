#pragma once
// The analytics start hook: checks the analytics SDK's dependencies and, when
// they are available, creates its default app and switches crash reporting on
// (uncaught exceptions reported as fatal). The check's continuation may run on
// a worker thread: it only logs and sets the switch.

class AnalyticsInit {
 public:
  static void Init();
};
