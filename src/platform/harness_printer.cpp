// Harness printer capture: stands in until the printer routes land.
void harnessResetPrinter() {}
