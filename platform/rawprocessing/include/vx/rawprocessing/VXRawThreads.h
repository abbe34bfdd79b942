#pragma once
// The size of OpenCV's worker pool, which the merge, the alignment and the
// raw stages share. It is set once, when the program starts: a job that
// changed it would change the pool under every other job running beside it.

// Sets the pool to `count` threads (0 or less: one per core) the first time
// it is called; later calls change nothing. Answers the count in force.
int VXRawSetThreadCountOnce(int count);

// The number of threads the pool runs now.
int VXRawThreadCount();
