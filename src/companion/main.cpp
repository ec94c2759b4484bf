#include "companion/companion.h"

int main(int argc, char** argv) { return qmclMain(argc, argv); }
