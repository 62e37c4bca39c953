#pragma once
// A one-line (or multi-line) text input. A click focuses it; while focused it
// takes the typed text of each frame, every press and repeat of Backspace
// removes the last character, Return submits (single line) and ends the edit,
// Escape ends the edit. With focusOnEnable it takes the focus whenever it is
// shown (a popup that is there to type into). A press
// elsewhere ends the edit too. The character limit counts characters (code
// points), for typed text and for text set from code alike.

#include <string>

#include "engine/Reflection.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Text;

enum class InputContentType { Standard = 0, IntegerNumber = 1, DecimalNumber = 2, Alphanumeric = 3, Password = 4 };
enum class InputLineType { SingleLine = 0, MultiLine = 1 };

class InputField : public Selectable, public IPointerClickHandler {
 public:
  Ref<Text> textComponent;  // shows the text (masked for passwords)
  Ref<Graphic> placeholder;  // enabled while the text is empty
  int characterLimit = 0;    // 0: no limit
  InputContentType contentType = InputContentType::Standard;
  InputLineType lineType = InputLineType::SingleLine;
  bool readOnly = false;
  bool focusOnEnable = false;
  UIEvent<std::string> onValueChanged;
  UIEvent<std::string> onEndEdit;  // focus lost, Return or Escape
  UIEvent<std::string> onSubmit;   // Return in a single-line field, before onEndEdit

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

  const std::string& text() const { return text_; }
  // Applies the character limit; raises onValueChanged when the text changes.
  void SetText(const std::string& value);
  void SetTextWithoutNotify(const std::string& value);
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Typed text as if it came from the keyboard (the field must be focused).
  void AppendTyped(const std::string& utf8);

  void OnPointerClick(PointerEventData& data) override;
  void OnDeselect() override;

 private:
  template <class U>
  friend void Reflect(TypeBuilder<U>&);
  std::string Limit(const std::string& value) const;
  bool Accepts(char32_t c) const;
  void RemoveLastCharacter();
  void Set(const std::string& value, bool notify);
  void UpdateLabel();
  void EndEdit();
  std::string text_;
  bool focused_ = false;
};

// UTF-8 helpers of the text widgets.
std::string Utf8Encode(char32_t c);
// Decodes the next code point at i (advancing it); U+FFFD for an invalid byte.
char32_t Utf8Next(const std::string& s, size_t& i);

}  // namespace engine
