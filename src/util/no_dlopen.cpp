// Linked into the fully static build only, through --wrap=dlopen: every
// attempt to load a shared object fails, so OpenSSL keeps to its built-in
// providers instead of pulling a shared glibc into a static process.

extern "C" void* __wrap_dlopen(const char*, int) { return nullptr; }
