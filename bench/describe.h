// Writes a model as a design description (docs/design-format.md), so that
// the import of a description can be timed on the generated designs.
#ifndef VORN_BENCH_DESCRIBE_H
#define VORN_BENCH_DESCRIBE_H

#include <string>

#include "flat.h"

namespace bench {

// False with error when the file cannot be written whole, or the model holds
// what the generator never makes (fail lists).
bool WriteDescription(const Halvex::detail::Flat& model, const std::string& path, std::string& error);

}  // namespace bench

#endif
