// The two printer-error screens: the question asked in the middle of a job after a failed write,
// and the not-ready box shown when a job has ended on an error.
#pragma once
#include <cstddef>
#include <cstdint>

struct FormatterState;

// "Print Error!  Continue?  (y/n)", with the printer's reason on the rows below (the window grows
// by a row for a reason that takes two). Y, then a start page: prnError = 0, the job's startPage
// set, stopAfterPage cleared, output silenced until the start page and the printer job restarted.
// N or Esc: prnError = 5.
void askResumeAfterError(FormatterState& s);
// "PRINTER NOT READY ..." with the LPT number and the printer's reason on the free last row (and
// one more below it for a reason that takes two),
// until a key or a click. Ends the failed printer
// job first, so that the next job opens the printer afresh.
void showNotReady();
// After an abort the form feed and the End code were given up (prnCodesGivenUp): the printer may
// be left mid-page in the job's pitch. Says so with the reason, until a key or a click.
void showCodesGivenUp();
