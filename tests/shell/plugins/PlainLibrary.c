/* A shared object with the plug-ins' name pattern that is no Qt plug-in at all. */
int lmv_plain_library_answer(void) { return 42; }
