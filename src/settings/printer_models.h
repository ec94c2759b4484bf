// The table of common printer models that F4 loads into the code slots.
#pragma once
#include <cstdint>

constexpr int kPrinterModelCount = 18;
constexpr int kModelCodeBytes = 8;

// Four code strings, each ended by 0xFF: Initialize, Pica, NLQ, Compress.
struct PrinterModel {
  uint8_t codes[4][kModelCodeBytes];
};
extern const PrinterModel PrinterModels[kPrinterModelCount];

// The table entry of a key 1-9 or A-I (either case), or -1.
int printerModelIndex(uint8_t key);
