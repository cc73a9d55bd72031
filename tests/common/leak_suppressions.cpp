// Leaks inside third-party libraries, out of our reach; the leak checker of the sanitizer
// build is told to let these pass. Linked into every test program.
//  - libfontconfig: loses a block while it parses its configuration files.
//  - libvorbisidec: when ov_open_callbacks fails on a chained stream after reading a later
//    link's headers, it drops that link's info, comment and serial-number blocks, which
//    ov_clear cannot reach. Those are allocated by the library's internal (unnamed) functions
//    and the leak checker's stacks stop at the library's first frame, so the library is named
//    by its file; what our side allocates (the decoded sound) is still checked.
//  - libdbus: SDL's video on an X display opens the session bus and keeps a block of it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libvorbisidec.so\n"
         "leak:libdbus-1.so\n";
}
