#pragma once
#include <cstdint>

// The Redirect pull-down: 1 when the user chose to redirect.
uint8_t redirectMenu();
void redirectFile();
void notTextFileBox();
