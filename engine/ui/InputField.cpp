/*
 * Turns typed UTF-8 text into edits of one string and keeps the label, the placeholder and the
 * change events in step with it. While the field is focused, Update splits the frame's input into
 * text, Backspace and Return and hands the pieces on in order. Typing and deleting both end in
 * Set, which applies the character limit, ignores a value that changes nothing and refreshes the
 * label. Focus is held in focused_ beside the interface system's selection, and EndEdit clears it
 * before raising onEndEdit.
 */
#include "engine/ui/InputField.h"

#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace engine {

ENGINE_COMPONENT(engine::InputField) {
  BASE(engine::Selectable);
  FIELD(textComponent);
  FIELD(placeholder);
  FIELD(characterLimit);
  FIELD(contentType);
  FIELD(lineType);
  FIELD(readOnly);
  FIELD(focusOnEnable);
  FIELD(onValueChanged);
  FIELD(onEndEdit);
  FIELD(onSubmit);
  r.Field("text", &InputField::text_);
  METHOD(ActivateInputField);
  METHOD(DeactivateInputField);
}
UI_METHOD(engine::InputField, SetText);

std::string Utf8Encode(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

char32_t Utf8Next(const std::string& s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  // The lead byte's high bits give the number of continuation bytes, or -1 for a byte that cannot
  // start a character. For C3 A9, extra is 1, the mask 0x3F >> 1 keeps 3, and (3 << 6) | 0x29
  // gives U+00E9.
  int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  // Needs i < s.size(). A bad lead byte, or a sequence cut off by the end of the text, still
  // advances i by one, so loops over a text always finish.
  if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    unsigned char cb = byte(i + static_cast<size_t>(k));
    if ((cb & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return c;
}

void InputField::Awake() {
  Selectable::Awake();
  // Trims a value that did not come through SetText, without raising onValueChanged.
  text_ = Limit(text_);
  UpdateLabel();
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  if (focusOnEnable) ActivateInputField();
}

void InputField::OnDisable() {
  if (focused_) EndEdit();
  Selectable::OnDisable();
}

std::string InputField::Limit(const std::string& value) const {
  if (characterLimit <= 0) return value;
  // Counts code points but cuts at a byte offset: with a limit of 2, "aéb" stops at i = 3 and
  // keeps "aé" whole.
  size_t i = 0, count = 0;
  while (i < value.size() && count < static_cast<size_t>(characterLimit)) {
    Utf8Next(value, i);
    ++count;
  }
  return value.substr(0, i);
}

bool InputField::Accepts(char32_t c) const {
  if (c < 0x20 || c == 0x7F || c == 0xFFFD) return c == '\n' && lineType == InputLineType::MultiLine;
  switch (contentType) {
    case InputContentType::IntegerNumber:
      return (c >= '0' && c <= '9') || (c == '-' && text_.empty());
    case InputContentType::DecimalNumber:
      return (c >= '0' && c <= '9') || (c == '-' && text_.empty()) ||
             ((c == '.' || c == ',') && text_.find_first_of(".,") == std::string::npos);
    case InputContentType::Alphanumeric:
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    default:
      return true;
  }
}

void InputField::SetText(const std::string& value) { Set(value, true); }
void InputField::SetTextWithoutNotify(const std::string& value) { Set(value, false); }

void InputField::Set(const std::string& value, bool notify) {
  std::string limited = Limit(value);
  if (limited == text_) return;
  text_ = std::move(limited);
  UpdateLabel();
  if (notify) onValueChanged.Invoke(text_);
}

void InputField::UpdateLabel() {
  if (Text* t = textComponent.get()) {
    // One asterisk per code point; using the byte count would show two for "é".
    if (contentType == InputContentType::Password) t->text = std::string(Utf8Length(text_), '*');
    else t->text = text_;
  }
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
  if (!IsInteractable() || readOnly) return;
  focused_ = true;
  UISystem::Get().SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  EndEdit();
  // focused_ is already false here, so an OnDeselect caused by clearing the selection does not
  // raise onEndEdit a second time.
  if (UISystem* ui = World::Current()->FindSystem<UISystem>(); ui && ui->currentSelected() == gameObject())
    ui->SetSelectedGameObject(nullptr);
}

void InputField::EndEdit() {
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::OnDeselect() {
  if (focused_) EndEdit();
}

void InputField::AppendTyped(const std::string& utf8) {
  if (!focused_ || utf8.empty()) return;
  std::string next = text_;
  size_t count = Utf8Length(next);
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = Utf8Next(utf8, i);
    if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
    // A refused character is skipped and uses up none of the limit; reaching the limit drops the
    // rest of the input.
    if (!Accepts(c)) continue;
    next += Utf8Encode(c);
    ++count;
  }
  Set(next, true);
}

void InputField::RemoveLastCharacter() {
  if (text_.empty()) return;
  // Walks from the start to find the first byte of the final code point, since removing a single
  // byte could leave half a character.
  size_t i = 0, last = 0;
  while (i < text_.size()) {
    last = i;
    Utf8Next(text_, i);
  }
  Set(text_.substr(0, last), true);
}

void InputField::Update() {
  if (!focused_) return;
  if (!IsInteractable()) {
    DeactivateInputField();
    return;
  }
  // The frame's keys in the order they came: text, and a Backspace or Return
  // for every press and every repeat.
  std::string run;
  for (char c : Input::inputString()) {
    if (c != '\b' && c != '\r') {
      run += c;
      continue;
    }
    // Text gathered so far must go in before the key acts: "ab\bc" adds a and b, removes b, then
    // adds c.
    AppendTyped(run);
    run.clear();
    if (c == '\b') {
      RemoveLastCharacter();
    } else if (lineType == InputLineType::MultiLine) {
      AppendTyped("\n");
    } else {
      onSubmit.Invoke(text_);
      DeactivateInputField();
      return;  // the edit has ended: what follows is not for this field
    }
  }
  AppendTyped(run);
  if (Input::GetKeyDown(KeyCode::Escape)) DeactivateInputField();
}

}  // namespace engine
