// Marks what may leave storix; of that, storix.map lists what libstorix.so exports (the facade and the
// classes of the public headers). Everything else in the library, the database engine included, stays
// hidden.
#pragma once

#define STORIX_API __attribute__((visibility("default")))
