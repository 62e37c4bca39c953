/*
 * Connects the chat panel with the hub's OpenWorldMap::current. A typed line is read from the
 * panel, masked by the word filter and handed to the map, while own and received lines are written
 * back into the panel in different colours. Every added line and every switch of container starts
 * a coroutine that fits the scroll content one frame later. A party start goes to the map as well,
 * as a stored room name followed by the leave.
 */
#include "online/OpenWorldView.h"

#include "core/CensorshipService.h"
#include "core/Services.h"
#include "core/UserProfileService.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "netrelay/Network.h"
#include "online/OpenWorldMap.h"
#include "online/PartyChat.h"

ENGINE_COMPONENT(OpenWorldView) {
  FIELD(targetOutlineColor);
  FIELD(addToPartyRect);
  FIELD(chat);
  FIELD(myMessageColor);
  FIELD(logMessageColor);
  FIELD(chatHistoryContent);
  METHOD(SendChatMessage);
  METHOD(ChooseAllChat);
  METHOD(DisconnectFromParty);
}

void OpenWorldView::Awake() {
  profileService = Services::Get<UserProfileService>();
  censorshipService = Services::Get<CensorshipService>();
  if (PartyChat* c = chat.get()) c->Init();
}

void OpenWorldView::Start() {
  engine::Canvas* canvas = GetComponentInParent<engine::Canvas>();
  if (canvas) canvasScale = canvas->scaleFactor();
}

void OpenWorldView::SendChatMessage() {
  PartyChat* c = chat.get();
  if (!c) return;
  std::string text = c->GetMessageAndClearInput();
  // If the lookup in Awake found no filter it is repeated here, so one registered later is still
  // used.
  if (!censorshipService) censorshipService = Services::Get<CensorshipService>();
  if (!censorshipService) {
    // Chat goes out masked or not at all.
    engine::Log::Error(">>> No word filter: the chat line is not sent");
    return;
  }
  std::string masked = censorshipService->CensorTextWithFile(text);
  if (OpenWorldMap* map = OpenWorldMap::current.get()) map->SendChatMessage(masked);
}

void OpenWorldView::AddMyMessageForAll(const std::string& text) {
  if (PartyChat* c = chat.get()) {
    c->AddMessage(netrelay::Network::LocalPlayer().nickname + ": " + text, myMessageColor, ChatMessageType::Send, 0);
  }
  StartCoroutine(UpdateChatHistoryHeight());
}

void OpenWorldView::AddChatMessageForAll(const std::string& name, const std::string& text) {
  if (PartyChat* c = chat.get()) c->AddMessage(name + ": " + text, engine::Color(1, 1, 1, 1), ChatMessageType::Receive, 0);
  StartCoroutine(UpdateChatHistoryHeight());
}

void OpenWorldView::ChooseAllChat() {
  if (PartyChat* c = chat.get()) c->OpenContainer(1);
  StartCoroutine(UpdateChatHistoryHeight());
}

engine::Routine OpenWorldView::UpdateChatHistoryHeight() {
  // The container's height is read a frame later, so that layout can take in the line just added.
  co_await engine::NextFrame();
  PartyChat* c = chat.get();
  engine::RectTransform* container = c ? c->CurrentContainer() : nullptr;
  engine::RectTransform* content = chatHistoryContent.get();
  if (!container || !content) co_return;
  // Axis 1 is the vertical one: the scroll content gets the container's height and keeps its
  // width.
  content->SetSizeWithCurrentAnchors(1, container->rect().height);
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(container);
}

void OpenWorldView::GamePartyStarted(const std::string& room, const std::string&) {
  OpenWorldMap* map = OpenWorldMap::current.get();
  if (!map) return;
  // Stored before the call, because this overload of GoToGameRoom is given no name.
  map->roomToConnectAfterLeave = room;
  map->GoToGameRoom();
}

engine::Routine OpenWorldView::RebuildLayout() { co_await engine::NextFrame(); }
