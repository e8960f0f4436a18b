// The shared library is made of the layers' objects, taken whole; which of their symbols leave it is
// decided by storix.map. This file only gives the library target a source of its own.
