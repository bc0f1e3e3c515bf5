// A shared library that loads but does not export the send routine.
extern "C" __attribute__((visibility("default"))) int outraRotina() { return 1; }
