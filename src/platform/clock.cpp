/*
 * Supplies the date, the time, delays and the beep from one of two sources: the headless side when
 * host::headless is set, otherwise the system clock and the terminal. While a terminal is active,
 * delayMs also sends the screen and takes input as it waits.
 */
#include "platform/clock.h"

#include <algorithm>
#include <ctime>

#include "platform/host.h"
#include "platform/video.h"

namespace host {

uint64_t realMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace host

namespace {

// One call takes one sample of the system clock, so its fields agree with each other. Second 60 of
// a leap second is given as 59.
void wallClock(int* year, int* month, int* day, int* weekday, int* hour, int* minute, int* second,
               int* hundredths) {
  if (host::headless) {
    host::headlessSide->wallClock(year, month, day, weekday, hour, minute, second, hundredths);
    return;
  }
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  *year = local.tm_year + 1900;
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
  *weekday = local.tm_wday;
  *hour = local.tm_hour;
  *minute = local.tm_min;
  *second = local.tm_sec > 59 ? 59 : local.tm_sec;
  *hundredths = static_cast<int>(ts.tv_nsec / 10000000);
}

}  // namespace

void dosGetDate(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* weekday) {
  int y, mo, d, wd, h, mi, s, hs;
  wallClock(&y, &mo, &d, &wd, &h, &mi, &s, &hs);
  *year = static_cast<uint16_t>(y);
  *month = static_cast<uint8_t>(mo);
  *day = static_cast<uint8_t>(d);
  *weekday = static_cast<uint8_t>(wd);
}

void dosGetTime(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hundredths) {
  int y, mo, d, wd, h, mi, s, hs;
  wallClock(&y, &mo, &d, &wd, &h, &mi, &s, &hs);
  *hour = static_cast<uint8_t>(h);
  *minute = static_cast<uint8_t>(mi);
  *second = static_cast<uint8_t>(s);
  *hundredths = static_cast<uint8_t>(hs);
}

void delayMs(unsigned ms) {
  if (host::headless) {
    host::headlessSide->delay(ms);
    return;
  }
  if (!host::terminalActive) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep writes the remaining time back into ts, so the loop sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
    return;
  }
  // Sleeps in the input wait, so keys typed meanwhile reach the buffer and a resize repaints.
  // The screen is sent at the start, but at most about 60 times a second: a loop of short
  // delays (scrolling while a button is held) would otherwise send every step.
  constexpr uint64_t kFrameMs = 16;
  const uint64_t deadline = host::realMs() + ms;
  bool shown = false;
  for (;;) {
    uint64_t now = host::realMs();
    if (!shown && now >= host::lastFlushAt() + kFrameMs) {
      videoFlush();
      shown = true;
    }
    if (now >= deadline) return;
    uint64_t until = deadline;
    // Wakes for the pending flush if that comes before the deadline. With the last flush 5 ms ago,
    // a 30 ms delay waits 11 ms, flushes and waits the other 19; a 10 ms delay ends without a
    // flush.
    if (!shown) until = std::min(deadline, host::lastFlushAt() + kFrameMs);
    host::terminalPump(static_cast<int>(until > now ? until - now : 0));
  }
}

// In headless mode this is the virtual clock, so its values must not be compared with those of
// host::realMs.
uint64_t monotonicMs() {
  if (host::headless) return host::headlessSide->nowMs();
  return host::realMs();
}

void speakerBeep() {
  if (host::headless) {
    host::headlessSide->countBeep();
    return;
  }
  host::terminalBell();
}
