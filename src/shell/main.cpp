#include "shell/quillmark.h"

// quillmark takes no command-line arguments.
int main() { return quillmarkMain(); }
