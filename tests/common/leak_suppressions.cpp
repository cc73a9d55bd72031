// fontconfig loses a block while it parses its configuration files (inside the library, out
// of our reach); the leak checker of the sanitizer build is told to let that one pass. Linked
// into every test program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
