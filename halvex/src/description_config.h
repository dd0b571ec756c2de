// The objects of one configuration of the JSON design description, each
// checked and handed to the builder as it is read.
#ifndef HALVEX_SRC_DESCRIPTION_CONFIG_H
#define HALVEX_SRC_DESCRIPTION_CONFIG_H

#include <cstddef>
#include <string>

#include "description_fields.h"

namespace Halvex {
namespace detail {
namespace desc {

// Each reads one object at path (position: its 1-based place in its list)
// into the builder; throws DescriptionError or BuildError.
void LoadDesignObject(const Json& obj, const std::string& path, DesignBuilder& b);
void LoadComponent(const Json& obj, const std::string& path, size_t position, DesignBuilder& b);
void LoadPin(const Json& obj, const std::string& path, size_t position, DesignBuilder& b);
void LoadPNet(const Json& obj, const std::string& path, size_t position, DesignBuilder& b);
void LoadENet(const Json& obj, const std::string& path, size_t position, DesignBuilder& b);
void LoadDiffPair(const Json& obj, const std::string& path, size_t position, DesignBuilder& b);

}  // namespace desc
}  // namespace detail
}  // namespace Halvex

#endif
