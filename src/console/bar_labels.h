// Labels that a click acts on, laid out once: the draw puts each label at its column and a click
// finds the label under it in the same table, so what is clicked is always what is drawn there.
#pragma once
#include <cstdint>

struct BarLabel {
  uint8_t col;       // its first column
  const char* text;  // as printText draws it (a 0x01 mark takes no cell); null: drawn elsewhere
  uint8_t width;     // 0: the cells of the text; else the cells it takes, the text included
};

// The cells a label takes on the screen.
uint8_t barLabelWidth(const BarLabel& label);
// The label whose cells hold the column, or -1.
int barLabelAt(const BarLabel* labels, int count, int col);
template <int N>
int barLabelAt(const BarLabel (&labels)[N], int col) {
  return barLabelAt(labels, N, col);
}
