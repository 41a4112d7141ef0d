// Linked only into the test programs that start a JVM, which run with leak checking on: the JVM keeps
// what it allocates until the process ends (about 36 KB in these programs, all of it allocated by
// libjvm, some through its compiled Java code), so its allocations are left out of the report and
// everything the bridge allocates itself is still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\n"; }
