#pragma once
#include <cstdint>

void runPrintJob();
bool askPageRange();
