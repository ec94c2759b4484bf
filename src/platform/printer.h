// The PRN device and LPT1. QUILPRN chooses where printed bytes go: unset or "cups" the CUPS
// default destination (text/plain), "cups:QUEUE" a named queue, "cups-raw[:QUEUE]" raw; a path
// (anything with '/') is appended to; "|COMMAND" pipes each job to /bin/sh -c COMMAND.
#pragma once
#include <cstdint>

// The standard printer handle (4): returns a DOS error code; a failed write reports an error.
uint16_t prnHandleWrite(const void* data, uint16_t count, uint16_t* written);
// The printer-output function 05h: a byte that cannot be written is lost silently.
void prnOutputChar(uint8_t ch);
// Ends the current job (finishes the CUPS job, closes the pipe or file). Returns a DOS error code.
uint16_t prnEndJob();
// LPT1's status register.
uint8_t lptStatus(uint16_t portIndex);
