#pragma once
// Buttons that open the game's store page or a feedback mail. The receiver
// address comes from the setting "feedback.mailReceiver" unless the scene sets
// one; the app's identifier from the setting "app.id".

#include <string>

#include "engine/Component.h"

class FeedbackHelper : public engine::Component {
 public:
  std::string iosAppStoreId = "0000000000";  // another platform's store id; never read
  std::string mailReceiver;
  std::string mailSubject = "Brimvale Feedback.";

  void Awake() override;
  void TryWriteFeedback();
  void TryRateUs();
  void TryContactWithMail();

  static std::string AppIdentifier();
  static std::string StoreLink();  // "market://details?id=" + the app's identifier
  // "mailto:" + receiver + "?subject=" + the subject with every blank as "%20".
  static std::string MailLink(const std::string& receiver, const std::string& subject);
};
