#include "system/launch.h"

int main(int argc, char** argv) { return mirvane::launch(argc, argv); }
