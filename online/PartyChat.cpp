/*
 * Runs a chat window whose line containers and alert marks are paired by index. Init() wires the
 * input and puts the window in its closed look; Open() animates the size and leaves the final
 * switch of state to SetState(). AddMessage() fills a container up to the history limit and from
 * then on recycles its top line, then plays a sound and decides whether to light the container's
 * alert. CurrentContainerIndex, set by OpenContainer(), links the tabs with the alerts.
 */
#include "online/PartyChat.h"

#include "core/AudioService.h"
#include "core/GameFactory.h"
#include "core/Services.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/audio/AudioClip.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "ui_kit/FadePopupUI.h"

ENGINE_COMPONENT(PartyChat) {
  FIELD(openedSize);
  FIELD(closedSize);
  FIELD(openDuration);
  FIELD(openEase);
  FIELD(openedContainer);
  FIELD(closedContainer);
  FIELD(closeButton);
  FIELD(newMessageAlert);
  FIELD(hideAlertsOnShow);
  FIELD(onSubmit);
  FIELD(messageContainer);
  FIELD(messageInput);
  FIELD(lineTemplate);
  FIELD(historyMessageCount);
  FIELD(historyRect);
  FIELD(minMaxHeight);
  FIELD(receiveSound);
  FIELD(sendSound);
  FIELD(logSound);
  METHOD(ClearChatHistory);
}
UI_METHOD(PartyChat, Open);
UI_METHOD(PartyChat, OpenContainer);
UI_METHOD(PartyChat, SetCanCloseChat);

// Null when the index is out of range or the entry is empty. OpenContainer() stores its index
// unchecked, so callers have to expect null.
engine::RectTransform* PartyChat::CurrentContainer() const {
  if (CurrentContainerIndex < 0 || CurrentContainerIndex >= static_cast<int>(messageContainer.size())) return nullptr;
  engine::Transform* t = messageContainer[static_cast<size_t>(CurrentContainerIndex)].get();
  return t ? t->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}

void PartyChat::Init() {
  rect = GetComponent<engine::RectTransform>();
  audioService = Services::Get<AudioService>();
  // Init() may be called again, and inited_ keeps a second listener from raising onSubmit twice
  // for one line. The input has to be assigned by the first call, because inited_ turns true with
  // or without it.
  if (!inited_ && messageInput) {
    // Submitting the input raises onSubmit; the text itself is not passed on.
    messageInput->onSubmit.AddListener([this](std::string) { onSubmit.Invoke(); }, this);
  }
  inited_ = true;
  if (openedContainer) openedContainer->ShowInstant(false);
  if (closedContainer) closedContainer->ShowInstant(true);
  OpenContainer(0);
  SetAllMessageAlerts(false);
}

void PartyChat::Open(bool open) {
  if (engine::RectTransform* r = rect.get()) {
    // Both containers stay hidden while the window resizes, and SetState() shows the right one
    // when the tween completes. The callback captures this, so the tween is bound to the
    // component's life.
    engine::tween::SizeDelta(r, open ? openedSize : closedSize, openDuration)
        .SetEase(openEase)
        .DieWith(this)
        .OnComplete([this, open] { SetState(open); });
  } else {
    SetState(open);
  }
  if (engine::RectTransform* history = historyRect.get()) {
    engine::tween::SizeDeltaY(history, open ? minMaxHeight.y : minMaxHeight.x, openDuration).SetEase(openEase);
  }
  if (openedContainer) openedContainer->ShowInstant(false);
  if (closedContainer) closedContainer->ShowInstant(false);
  // This applies to closing as well as opening.
  if (hideAlertsOnShow) SetAllMessageAlerts(false);
}

void PartyChat::SetState(bool opened) {
  IsOpened = opened;
  if (openedContainer) openedContainer->Show(opened);
  if (closedContainer) closedContainer->Show(!opened);
}

void PartyChat::AddMessage(const std::optional<std::string>& text, engine::Color color, ChatMessageType type,
                           int container) {
  if (container < 0 || container >= static_cast<int>(messageContainer.size()) ||
      !messageContainer[static_cast<size_t>(container)]) {
    engine::Log::Warning(">>> The chat has no line container " + std::to_string(container));
    return;
  }
  engine::Transform* c = messageContainer[static_cast<size_t>(container)].get();
  engine::Text* line = nullptr;
  if (c->childCount() < std::max(1, historyMessageCount)) {
    if (!lineTemplate) {
      engine::Log::Warning(">>> The chat has no line template");
      return;
    }
    GameFactory* factory = Services::Get<GameFactory>();
    // Stands in when no factory service is registered.
    GameFactory local;
    engine::GameObject* copy = (factory ? factory : &local)->SpawnLocalObject(lineTemplate->gameObject());
    if (!copy) return;
    // The copy is switched on explicitly, so the template itself can stay inactive.
    copy->SetActive(true);
    copy->transform()->SetParent(c, true);
    copy->transform()->SetAsLastSibling();
    // Set after the parenting, which may have changed the local scale.
    copy->transform()->localScale = engine::Vector3(1, 1, 1);
    line = copy->GetComponent<engine::Text>();
  } else {
    engine::Transform* oldest = c->GetChild(0);
    // Moving the top child to the end keeps the children in order of age, so child 0 is the oldest
    // again next time.
    oldest->SetAsLastSibling();
    line = oldest->gameObject()->GetComponent<engine::Text>();
  }
  if (line) {
    line->text = text ? *text : EmptyMessageText;
    line->color = color;
  }
  if (audioService) audioService->Play(MessageSound(type));
  // With hideAlertsOnShow an alert lights only while the window is closed, even for the current
  // tab. Without it the window's state does not matter: a line for tab 1 while tab 0 is current
  // lights alert 1.
  if ((!IsOpened && hideAlertsOnShow) || (container != CurrentContainerIndex && !hideAlertsOnShow)) {
    SetMessageAlert(true, container);
  }
}

std::shared_ptr<engine::AudioClip> PartyChat::MessageSound(ChatMessageType type) const {
  switch (type) {
    case ChatMessageType::Receive: return receiveSound;
    case ChatMessageType::Send: return sendSound;
    case ChatMessageType::Log: return logSound;
  }
  return nullptr;
}

// An index without an alert is ignored, so there may be fewer alerts than containers.
void PartyChat::SetMessageAlert(bool active, int index) {
  if (index < 0 || index >= static_cast<int>(newMessageAlert.size())) return;
  if (engine::GameObject* alert = newMessageAlert[static_cast<size_t>(index)].get()) alert->SetActive(active);
}

void PartyChat::SetAllMessageAlerts(bool active) {
  for (const auto& alert : newMessageAlert) {
    if (engine::GameObject* o = alert.get()) o->SetActive(active);
  }
}

// An index that matches no container, such as -1, hides them all.
void PartyChat::OpenContainer(int index) {
  CurrentContainerIndex = index;
  SetMessageAlert(false, index);
  for (size_t i = 0; i < messageContainer.size(); ++i) {
    if (engine::Transform* t = messageContainer[i].get()) t->gameObject()->SetActive(static_cast<int>(i) == index);
  }
}

std::string PartyChat::GetMessageAndClearInput() {
  engine::InputField* input = messageInput.get();
  if (!input) return {};
  std::string text = input->text();
  input->SetText("");
  return text;
}

void PartyChat::SetCanCloseChat(bool canClose) {
  if (engine::GameObject* button = closeButton.get()) button->SetActive(canClose);
}

void PartyChat::ClearChatHistory() {
  SetAllMessageAlerts(false);
  for (const auto& container : messageContainer) {
    engine::Transform* c = container.get();
    if (!c) continue;
    // Counts down, for 3 children 2, 1, 0, so the indices still to come stay valid even if a
    // destroyed child leaves the list at once.
    for (int i = c->childCount(); i-- > 0;) engine::Destroy(c->GetChild(i)->gameObject());
  }
}
