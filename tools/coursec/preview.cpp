// SPDX-License-Identifier: GPL-3.0-or-later
// The writer's preview: every line on a 40-column ruler, with the cells
// that the page's drawing fills marked.
#include <string>

#include "text/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig::coursec {
namespace {

// "18", "18-20", "18, 20-21".
std::string ColumnList(const Placeholder& placeholder) {
  // Each pass takes one run of neighbouring columns, with j moving to its last cell. For 18, 20,
  // 21 the first run is 18 alone, then i = 1 and j = 2 give "20-21". Runs join only where the
  // cells are stored in ascending order.
  std::string out;
  const auto& cells = placeholder.cells;
  for (size_t i = 0; i < cells.size();) {
    size_t j = i;
    while (j + 1 < cells.size() && cells[j + 1].column == cells[j].column + 1) {
      ++j;
    }
    if (i > 0) out += ", ";
    out += std::to_string(cells[i].column);
    if (j > i) out += "-" + std::to_string(cells[j].column);
    i = j + 1;
  }
  return out;
}

// Two lines to be read downwards: column 9 is a blank over 9, column 10 is 1 over 0, column 40 is
// 4 over 0.
std::string Ruler() {
  std::string tens, units;
  for (int column = 1; column <= kScreenColumns; ++column) {
    tens += column < 10 ? ' ' : static_cast<char>('0' + column / 10);
    units += static_cast<char>('0' + column % 10);
  }
  return tens + "\n" + units + "\n";
}

}  // namespace

std::string FormatPreview(std::span<const CompiledLine> lines) {
  std::string out;
  for (const CompiledLine& line : lines) {
    out += cp862::EscapeControls(line.file) + ":" + std::to_string(line.line) + "  page " +
           std::to_string(line.page) + "  record " +
           (line.record < 0 ? std::string("-") : std::to_string(line.record)) + "  row " +
           std::to_string(line.row) + "\n";
    out += Ruler();

    // Screen columns 1 to 40; the record's text begins at column 2.
    std::u32string row(kScreenColumns, U' ');
    // The frame takes the two outermost cells; the text is laid over the row afterwards.
    row.front() = U'|';
    row.back() = U'|';
    const std::string text = line.RecordText();
    for (size_t i = 0; i < text.size(); ++i) {
      // Record text holds one code page 862 byte for each cell, so byte i lands in screen column
      // kFirstColumn + i, which is one less as an index.
      row[kFirstColumn - 1 + i] = cp862::ToUnicode(static_cast<uint8_t>(text[i]));
    }
    for (char32_t c : row) cp862::AppendUtf8(c, out);
    out += '\n';

    if (!line.placeholders.empty()) {
      std::string marks(kScreenColumns, ' ');
      for (const Placeholder& placeholder : line.placeholders) {
        for (const PlaceholderCell& cell : placeholder.cells) {
          // Columns count from 1, the string from 0.
          marks[cell.column - 1] = '^';
        }
      }
      // Cuts the blanks after the last mark. With no mark at all, npos + 1 wraps to 0 and the
      // whole string goes.
      marks.erase(marks.find_last_not_of(' ') + 1);
      out += marks + "\n";
      for (const Placeholder& placeholder : line.placeholders) {
        out += "  {" + placeholder.content + "} at column" + (placeholder.cells.size() == 1 ? " " : "s ") +
               ColumnList(placeholder) + "\n";
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace trig::coursec
