// Marks what storix exports. Everything else in the library, the database engine included, stays hidden.
#pragma once

#define STORIX_API __attribute__((visibility("default")))
