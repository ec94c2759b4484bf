// The clock, delays and the speaker.
#pragma once
#include <cstdint>

void dosGetDate(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* weekday);  // weekday 0 = Sunday
void dosGetTime(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hundredths);
// Sleeps (shows the screen first). In the headless harness only the virtual clock moves.
void delayMs(unsigned ms);
// Milliseconds of the (real or virtual) monotonic clock.
uint64_t monotonicMs();
// The terminal bell.
void speakerBeep();
