// Libraries put where the window module belongs that are not this program's window: one without its entry,
// one of another version whose entry, if it were ever called, would report success.
#ifdef FOPA_FOREIGN_OTHER_VERSION
extern "C" __attribute__((visibility("default"))) int fopa_window_main(int, char**) {
    return 0;
}
extern "C" __attribute__((visibility("default"))) const char* fopa_window_version() {
    return "0.0.1";
}
#else
extern "C" __attribute__((visibility("default"))) int some_other_library_entry() {
    return 0;
}
#endif
