#include "services/services.h"

namespace app {

// Compiled once here; every other file uses this instance.
template class BasicServices<ServiceTypes>;

}  // namespace app
