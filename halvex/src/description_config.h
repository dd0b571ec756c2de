// One configuration of the JSON design description: its objects, checked
// and linked by id, into a configuration record.
#ifndef HALVEX_SRC_DESCRIPTION_CONFIG_H
#define HALVEX_SRC_DESCRIPTION_CONFIG_H

#include <string>

#include "description_fields.h"
#include "model.h"

namespace Halvex {
namespace detail {
namespace desc {

// Fills cfg from the configuration object obj at path (its name, index and
// fail already read); throws DescriptionError.
void LoadConfig(const Json& obj, const std::string& path, ConfigRec& cfg);

}  // namespace desc
}  // namespace detail
}  // namespace Halvex

#endif
