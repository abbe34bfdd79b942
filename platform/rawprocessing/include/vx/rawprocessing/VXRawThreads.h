#pragma once
// OpenCV's worker pool, which the merges, the alignment and the raw stages
// share. Its threads are made as every thread of the program is (VXThreads):
// a worker the system refuses leaves its share to the others and the
// calling thread, where OpenCV's own pool would abort the process. Its size
// is set once, when the program starts: a job that changed it would change
// the pool under every other job running beside it.

// Puts the pool in place of OpenCV's own (once; later calls change
// nothing). Every entry that runs OpenCV's parallel work calls it first, so
// a program that never set the size still keeps the rule.
void VXRawUseThreadRule();

// Sets the pool to `count` threads (0 or less: one per core) the first time
// it is called; later calls change nothing. Answers the count in force.
int VXRawSetThreadCountOnce(int count);

// The number of threads the pool runs now.
int VXRawThreadCount();
