// Writes one shortcut file to a target, as the shell writes it: the corpus of real installers
// plants a foreign shortcut in each fresh prefix with it. Usage: MakeShortcut SHORTCUT TARGET
#include <cstdio>

#include "TestSupport.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: MakeShortcut SHORTCUT TARGET\n");
        return 2;
    }
    if (!testsupport::MakeShortcut(argv[1], argv[2])) {
        fprintf(stderr, "cannot write the shortcut %s\n", argv[1]);
        return 1;
    }
    return 0;
}
