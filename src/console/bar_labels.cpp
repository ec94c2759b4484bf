/*
 * Hit-tests a column against a table of labels by their width in cells; where labels overlap, the
 * first in the table wins.
 */
#include "console/bar_labels.h"

uint8_t barLabelWidth(const BarLabel& label) {
  if (label.width != 0 || label.text == nullptr) return label.width;
  uint8_t cells = 0;
  for (const char* p = label.text; *p; ++p)
    if (*p != '\x01') ++cells;
  return cells;
}

int barLabelAt(const BarLabel* labels, int count, int col) {
  for (int i = 0; i < count; ++i) {
    const int first = labels[i].col;
    if (col >= first && col < first + barLabelWidth(labels[i])) return i;
  }
  return -1;
}
