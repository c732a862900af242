/*
 * Hands the command line to runProgram, whose return value becomes the exit status.
 */
#include "app/program.h"

int main(int argc, char** argv) { return mirsel::runProgram(argc, argv); }
