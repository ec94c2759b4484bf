// The two printer-error screens: the question asked in the middle of a job after a failed write,
// and the not-ready box shown when a job has ended on an error.
#pragma once

// "Print Error!  Continue?  (y/n)". Y, then a start page: prnError = 0, startPage set,
// stopAfterPage cleared, output silenced until the start page and the printer job restarted.
// N or Esc: prnError = 5.
void askResumeAfterError();
// "PRINTER NOT READY ..." with the LPT number, until a key or a click. Ends the failed printer
// job first, so that the next job opens the printer afresh.
void showNotReady();
