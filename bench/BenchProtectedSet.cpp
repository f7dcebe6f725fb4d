// Sets up the protected folders and keys as a run does, many times over, and prints the
// fastest and the median set-up of one run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchClock.h"
#include "UninstallOperations.h"

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 20;
    if (rounds < 1)
        rounds = 1;
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        CUninstallOperations operations;
        double start = NowMilliseconds();
        operations.ProtectedFolders();
        operations.ProtectedKeys();
        operations.SystemFolders();
        times.push_back(NowMilliseconds() - start);
    }
    std::sort(times.begin(), times.end());
    printf("protected set-up rounds=%d fastest_ms=%.2f median_ms=%.2f\n", rounds, times.front(),
           times[times.size() / 2]);
    return 0;
}
