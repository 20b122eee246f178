/*
 * Passes the command line to RunLimnara and returns its exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return limnara::RunLimnara(argc, argv); }
