// Harness drives: stands in until the DOS services land.
void harnessResetDrives() {}
