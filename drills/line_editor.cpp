// SPDX-License-Identifier: GPL-3.0-or-later
// The graphic line editor. See line_editor.h for the pixel mapping.
//
// Drawing a string with the vector interface sets only the pixels of the
// glyph strokes, so every redraw of a part of the field is preceded by an
// erase of that part.

#include "drills/line_editor.h"

#include <algorithm>
#include <cstddef>

#include "screen/display.h"

namespace trig {

std::string EditBuffer;

namespace {

// The longest text the editor holds, as its 255-character string did.
constexpr size_t kMaxText = 255;
constexpr size_t kMaxRepeat = 80;

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kOperatorMode = 'M';
constexpr uint8_t kF1 = 59;  // scan codes of the extended keys acted on
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kDelete = 83;

bool IsOperator(uint8_t c) { return c == '-' || c == '+' || c == '*' || c == '/' || c == '='; }

// Printable ASCII and the Hebrew letters of code page 862 (128 to 154).
bool IsInsertable(uint8_t c) { return (c >= 32 && c <= 126) || (c >= 128 && c <= 154); }

void CursorLine(int column, int row, int i) {
  PenLine((column + i - 1) * 8, row * 8, (column + i) * 8, row * 8);
}

// One editing call: the field, the cursor position and the text.
class Editor {
 public:
  Editor(std::string& text, int maxLength, int column, int row,
         const std::function<void(std::string_view)>& changed)
      : text_(text), maxLength_(maxLength), column_(column), row_(row), changed_(changed) {}

  // Runs until an ending key and sets `endKey` as that key requires
  // (Enter leaves it as it was). Operator mode is fixed by its value on entry.
  void Run(uint8_t& endKey) {
    SetPenColour(3);
    TextAtPixel(column_ * 8, (row_ - 1) * 8, text_);
    i_ = 1;
    bool finished = false;
    const bool operatorMode = endKey == kOperatorMode;
    while (!finished) {
      if (changed_) changed_(text_);
      SetPenColour(3);
      CursorLine(column_, row_, i_);
      const uint8_t key = ReadRawKey();
      const uint8_t scanCode = key == 0 ? ReadRawKey() : 0;
      SetPenColour(0);
      CursorLine(column_, row_, i_);
      SetPenColour(3);

      if (IsOperator(key)) {
        if (operatorMode) {
          finished = true;
          endKey = key;
        } else {
          Insert(key);
        }
      } else if (IsInsertable(key)) {
        Insert(key);
      } else if (key == kEsc) {
        finished = true;
        endKey = kEsc;
      } else if (key == 0) {
        switch (scanCode) {
          case kF1:
            finished = true;
            endKey = ';';
            break;
          case kLeft:
            if (i_ > 1) --i_;
            break;
          case kRight:
            if (Length() > i_ && i_ < maxLength_) ++i_;
            break;
          case kDelete:
            Delete();
            break;
          default:
            break;
        }
      } else if (key == kEnter) {
        finished = true;
      }
      // Anything else (other control codes, 127, 155 to 255) is ignored.
    }
  }

 private:
  int Length() const { return static_cast<int>(text_.size()); }

  void Insert(uint8_t c) {
    text_.insert(static_cast<size_t>(i_ - 1), 1, static_cast<char>(c));
    // In a full field the character pushed past its end drops out.
    if (Length() > maxLength_) text_.erase(static_cast<size_t>(maxLength_), 1);
    if (text_.size() > kMaxText) text_.resize(kMaxText);
    if (maxLength_ > 1) {
      EraseTail(column_, row_, maxLength_, i_);
    } else {
      EraseCell(column_, row_, i_);
    }
    TextAtPixel((column_ + i_ - 1) * 8, (row_ - 1) * 8,
                text_.substr(static_cast<size_t>(i_ - 1), static_cast<size_t>(maxLength_)));
    // The cursor only moves onto a character that exists.
    if (Length() > i_ && i_ < maxLength_) ++i_;
  }

  void Delete() {
    if (i_ <= Length()) text_.erase(static_cast<size_t>(i_ - 1), 1);
    EraseTail(column_, row_, maxLength_, i_);
    TextAtPixel(column_ * 8, (row_ - 1) * 8, text_ + RepeatChar(' ', maxLength_ - Length()));
  }

  std::string& text_;
  const int maxLength_;
  const int column_;
  const int row_;
  const std::function<void(std::string_view)>& changed_;
  int i_ = 1;
};

}  // namespace

std::string RepeatChar(char c, int count) {
  if (count <= 0) return {};
  return std::string(std::min(static_cast<size_t>(count), kMaxRepeat), c);
}

void EraseTail(int column, int row, int maxLength, int i) {
  SetSolidFill(0);
  FillBar((column + i - 1) * 8, (row - 1) * 8, (column + maxLength + 1) * 8, row * 8 - 1);
  SetSolidFill(3);
}

void EraseCell(int column, int row, int i) {
  SetSolidFill(0);
  FillBar((column + i - 1) * 8, (row - 1) * 8, (column + i) * 8 - 1, row * 8 - 1);
  SetSolidFill(3);
}

void LineEditor(std::string& text, int maxLength, int column, int row, uint8_t& endKey,
                const std::function<void(std::string_view)>& changed) {
  Editor(text, maxLength, column, row, changed).Run(endKey);
}

}  // namespace trig
