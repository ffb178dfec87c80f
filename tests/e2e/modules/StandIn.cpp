// Libraries found through LD_LIBRARY_PATH before the toolkit's, in the place of one the window module needs:
// one that needs a library found nowhere, one whose symbols carry another version than the toolkit's.
#ifdef FOPA_STAND_IN_GONE
int fopa_gone() {
    return 0;
}
#elif defined(FOPA_STAND_IN_NEEDS_GONE)
int fopa_gone();
extern "C" __attribute__((visibility("default"))) int fopa_stand_in() {
    return fopa_gone();
}
#else
extern "C" __attribute__((visibility("default"))) int fopa_stand_in() {
    return 0;
}
#endif
