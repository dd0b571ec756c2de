// Stored lengths are whole nanometres; the interfaces answer metres.
#ifndef VORN_SHARED_UNITS_H
#define VORN_SHARED_UNITS_H

namespace vorn {

// Divides rather than multiplying by 1e-9, which is not exact: 35000 nm is the
// double nearest 3.5e-05 m, and reads back as that.
inline double MetresFromNanometres(double nanometres) { return nanometres / 1e9; }

}  // namespace vorn

#endif
