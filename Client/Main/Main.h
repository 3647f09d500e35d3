#pragma once
// The program's entry: start-up, the run step and shutdown.

// Returns the process exit code.
int MainRun(int argc, char** argv);
