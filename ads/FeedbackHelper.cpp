/*
 * Builds store and mail links and hands them to PlayerLinks::Open when a button method runs. Both
 * store buttons open the same page.
 */
#include "ads/FeedbackHelper.h"

#include "core/PlayerLinks.h"
#include "engine/Reflection.h"
#include "engine/Settings.h"

ENGINE_COMPONENT(FeedbackHelper) {
  FIELD(iosAppStoreId);
  FIELD(mailReceiver);
  FIELD(mailSubject);
  METHOD(TryWriteFeedback);
  METHOD(TryRateUs);
  METHOD(TryContactWithMail);
}

void FeedbackHelper::Awake() {
  // A receiver that is already set wins over the setting.
  if (mailReceiver.empty()) mailReceiver = engine::Settings::GetString("feedback.mailReceiver");
}

std::string FeedbackHelper::AppIdentifier() {
  return engine::Settings::GetString("app.id", "com.brimvale.agentsvsvorlin");
}

std::string FeedbackHelper::StoreLink() { return "market://details?id=" + AppIdentifier(); }

// Only blanks are escaped and other characters are copied unchanged: "Rate us" becomes
// "Rate%20us". The receiver is inserted as given.
std::string FeedbackHelper::MailLink(const std::string& receiver, const std::string& subject) {
  std::string escaped;
  for (char c : subject) {
    if (c == ' ') {
      escaped += "%20";
    } else {
      escaped += c;
    }
  }
  return "mailto:" + receiver + "?subject=" + escaped;
}

void FeedbackHelper::TryWriteFeedback() { PlayerLinks::Open(StoreLink()); }
void FeedbackHelper::TryRateUs() { PlayerLinks::Open(StoreLink()); }
void FeedbackHelper::TryContactWithMail() { PlayerLinks::Open(MailLink(mailReceiver, mailSubject)); }
