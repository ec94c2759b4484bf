// Resets of the harness parts that live in their own files.
#pragma once

void harnessResetDrives();
void harnessResetPrinter();
