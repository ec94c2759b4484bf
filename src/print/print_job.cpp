#include "print/print_job.h"

// Stands in until the print job lands.
void runPrintJob() {}
bool askPageRange() { return false; }
