/*
 * Declares a window that its owner must start with Init(), as the class has no Awake() of its own.
 * Submitting only raises onSubmit; the listener then fetches the text with
 * GetMessageAndClearInput(). Containers and alerts share one index.
 */
#pragma once
// The chat window: tabbed line containers with a capped history that reuses
// its oldest line, new-message alerts and an animated open and close.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/tween/Ease.h"
#include "engine/ui/UIEvent.h"

namespace engine {
class AudioClip;
class InputField;
class RectTransform;
class Text;
class Transform;
}  // namespace engine
namespace UIPopups {
class FadePopupUI;
}
class AudioService;

// AddMessage() uses the type only to pick the sound; the colour is passed separately.
enum class ChatMessageType : int { Receive = 0, Send = 1, Log = 2 };

class PartyChat : public engine::Component {
 public:
  // Stands for a null text only; an empty string is shown as it is.
  static constexpr const char* EmptyMessageText = "MESSAGE EMPTY";

  // Changed by SetState(), so during the opening animation it still holds the old state.
  bool IsOpened = false;
  int CurrentContainerIndex = 0;
  engine::Vector2 openedSize{600, 500};
  engine::Vector2 closedSize{600, 90};
  float openDuration = 0.25f;
  engine::Ease openEase = engine::Ease::OutQuad;
  engine::Ref<UIPopups::FadePopupUI> openedContainer;
  engine::Ref<UIPopups::FadePopupUI> closedContainer;
  engine::Ref<engine::GameObject> closeButton;
  std::vector<engine::Ref<engine::GameObject>> newMessageAlert;
  // Also selects the rule by which AddMessage() lights an alert.
  bool hideAlertsOnShow = true;
  engine::UIEvent<> onSubmit;
  std::vector<engine::Ref<engine::Transform>> messageContainer;
  engine::Ref<engine::InputField> messageInput;
  engine::Ref<engine::Text> lineTemplate;
  // Counted per container; values below 1 act as 1.
  int historyMessageCount = 100;
  engine::Ref<engine::RectTransform> historyRect;
  // x is the history's height when closed, y when open.
  engine::Vector2 minMaxHeight{0, 0};
  std::shared_ptr<engine::AudioClip> receiveSound;
  std::shared_ptr<engine::AudioClip> sendSound;
  std::shared_ptr<engine::AudioClip> logSound;
  engine::Ref<engine::RectTransform> rect;
  // Looked up in Init(); while null, lines arrive without a sound.
  AudioService* audioService = nullptr;

  engine::RectTransform* CurrentContainer() const;

  void Init();
  void Open(bool open);
  void SetState(bool opened);
  // A null text shows "MESSAGE EMPTY".
  void AddMessage(const std::optional<std::string>& text, engine::Color color, ChatMessageType type, int container);
  std::shared_ptr<engine::AudioClip> MessageSound(ChatMessageType type) const;
  void SetMessageAlert(bool active, int index);
  void SetAllMessageAlerts(bool active);
  void OpenContainer(int index);
  std::string GetMessageAndClearInput();
  void SetCanCloseChat(bool canClose);
  void ClearChatHistory();

 private:
  bool inited_ = false;
};
